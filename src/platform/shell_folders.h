#pragma once

#include <QString>

namespace quillmarsh::platform {

// The user's desktop and downloads folders as the desktop reports them (xdg-user-dirs on
// Linux); empty when the system names none.
QString desktopFolder();
QString downloadsFolder();
QString picturesFolder();
QString videosFolder();
QString musicFolder();

} // namespace quillmarsh::platform
