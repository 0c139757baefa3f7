#include "platform/shell_folders.h"

#include <QStandardPaths>

namespace quillmarsh::platform {

QString desktopFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString downloadsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

} // namespace quillmarsh::platform
