/*
 * Compares the device numbers that stat gives for both folders; an invalid temporary folder or a
 * failed stat answers nothing, just as equal numbers do.
 */
#include "support/other_volume.h"

#include <QFile>

#include <sys/stat.h>

namespace quillmarsh::test {

std::optional<QString> otherVolume(const QTemporaryDir &folder, const QString &here) {
    struct stat a {};
    struct stat b {};
    if (!folder.isValid() || ::stat(QFile::encodeName(here).constData(), &a) != 0 ||
        ::stat(QFile::encodeName(folder.path()).constData(), &b) != 0 || a.st_dev == b.st_dev) {
        return std::nullopt;
    }
    return folder.path();
}

} // namespace quillmarsh::test
