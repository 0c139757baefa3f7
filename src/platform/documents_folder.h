#pragma once

#include <QString>

namespace quillmarsh::platform {

// The user's documents folder as the desktop reports it (xdg-user-dirs on Linux);
// empty when the system names none.
QString documentsFolder();

} // namespace quillmarsh::platform
