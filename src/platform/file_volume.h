#pragma once

#include <QString>

#include <cstdint>

namespace quillmarsh::platform {

// Whether two paths lie on one volume, so that a rename can carry a file from one to the other.
// Linux: the devices of the nearest existing ancestors of the two (each path itself when it
// exists), so that a source an earlier step will make is judged as a target is.
// Callers still treat EXDEV from a rename as "other volume" (bind mounts share a device).
class FileVolume {
public:
    // False when no ancestor of either path can be read.
    static bool isSameVolume(const QString &source, const QString &target);
    // The same for a source whose device is known already (FileFacts::device).
    static bool isOnDevice(const QString &target, uint64_t device);
};

} // namespace quillmarsh::platform
