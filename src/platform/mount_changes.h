#pragma once

namespace quillmarsh::platform {

// Tells whether the mounts this process sees may have changed since it last asked, without
// reading the mount table. Linux: the kernel flags /proc/self/mountinfo to poll after each change.
class MountChanges {
public:
    MountChanges();
    ~MountChanges();
    MountChanges(const MountChanges &) = delete;
    MountChanges &operator=(const MountChanges &) = delete;

    // True at the first question, after a change since the last one, and every time where
    // changes cannot be watched.
    bool changed();

private:
    int handle_ = -1;
    bool asked_ = false;
};

} // namespace quillmarsh::platform
