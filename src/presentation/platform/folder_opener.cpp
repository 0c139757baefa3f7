/*
 * Resolves a path to a real folder and hands that to the desktop; failures on the way answer
 * false.
 */
#include "presentation/platform/folder_opener.h"

#include "platform/folder_exists.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace quillmarsh {

bool openFolderInFileManager(const QString &path) {
    // The canonical path is empty when nothing exists there.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    try {
        if (resolved.isEmpty() || !platform::folderExists(resolved)) {
            return false;
        }
    } catch (const std::exception &) {
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(resolved + u'/'));
}

} // namespace quillmarsh
