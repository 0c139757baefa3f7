#pragma once

#include <QString>

#include <cstdint>

namespace quillmarsh::platform {

// Whether two paths lie on one volume, so that a rename can carry a file from one to the other.
// Linux: the device of the source and of the nearest existing ancestor of the target.
// Callers still treat EXDEV from a rename as "other volume" (bind mounts share a device).
class FileVolume {
public:
    // False when the source cannot be read or no ancestor of the target exists.
    static bool isSameVolume(const QString &source, const QString &target);
    // The same for a source whose device is known already (FileFacts::device).
    static bool isOnDevice(const QString &target, uint64_t device);
};

} // namespace quillmarsh::platform
