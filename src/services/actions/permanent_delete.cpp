#include "services/actions/permanent_delete.h"

#include "services/actions/action_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillmarsh {

void deleteForGood(const QString &path) {
    const QFileInfo info(path);
    // QDir::removeRecursively removes links inside the folder without entering them; only the
    // path itself needs the link test.
    if (info.isDir() && !info.isSymLink()) {
        QDir(path).removeRecursively();
    } else {
        QFile::remove(path);
    }
    const QFileInfo after(path);
    if (after.exists() || after.isSymLink()) {
        throw ActionError(QStringLiteral("Cannot delete: ") + path);
    }
}

} // namespace quillmarsh
