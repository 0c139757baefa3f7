#pragma once

#include <QString>

namespace quillmarsh::platform {

// The path a caller means by a text. Here a name may begin or end with blanks, so a text that
// names an entry as it stands (a final link not followed) is that entry; any other text loses
// its surrounding blanks, as stray spaces around a typed path mean nothing. A relative text is
// read against the working folder.
QString typedPath(const QString &text);

} // namespace quillmarsh::platform
