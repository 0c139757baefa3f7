#include "platform/file_volume.h"

#include "platform/path_rules.h"

#include <QFile>

#include <sys/stat.h>

namespace quillmarsh::platform {

namespace {

bool deviceOf(const QString &path, dev_t &device) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return false;
    }
    device = info.st_dev;
    return true;
}

// A path that does not exist yet (a target, or a name an earlier step of a chain will give) lands
// where its nearest existing folder is.
bool deviceOfNearestExisting(const QString &path, dev_t &device) {
    QString current = path_rules::normalize(path);
    while (!current.isEmpty()) {
        if (deviceOf(current, device)) {
            return true;
        }
        const QString up = path_rules::parent(current);
        if (up == current) {
            return false;
        }
        current = up;
    }
    return false;
}

} // namespace

bool FileVolume::isOnDevice(const QString &target, uint64_t device) {
    dev_t targetDevice{};
    return deviceOfNearestExisting(target, targetDevice) && targetDevice == device;
}

bool FileVolume::isSameVolume(const QString &source, const QString &target) {
    dev_t sourceDevice{};
    return deviceOfNearestExisting(source, sourceDevice) && isOnDevice(target, sourceDevice);
}

} // namespace quillmarsh::platform
