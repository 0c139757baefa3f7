#pragma once

#include <QByteArray>

namespace quillmarsh {

// Makes room for at least `capacity` bytes in `bytes`, for a text of megabytes about to be
// written into it: the room is backed by large pages where the system offers them.
void reserveLarge(QByteArray &bytes, qsizetype capacity);

} // namespace quillmarsh
