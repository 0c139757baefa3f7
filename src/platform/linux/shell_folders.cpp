/*
 * Asks Qt for the user's standard folders, which on Linux follow the XDG user directories. The
 * returned path may not exist yet, and is empty when Qt can determine none.
 */
#include "platform/shell_folders.h"

#include <QStandardPaths>

namespace quillmarsh::platform {

QString desktopFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString downloadsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QString picturesFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

QString videosFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
}

QString musicFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
}

} // namespace quillmarsh::platform
