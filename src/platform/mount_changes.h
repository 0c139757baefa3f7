#pragma once

namespace quillmarsh::platform {

// Tells whether the mounts this process sees may have changed since it last asked, so that the
// mount table is read again only then. Linux: poll() on an open /proc/self/mountinfo, which
// reports POLLPRI and POLLERR once after each change.
class MountChanges {
public:
    MountChanges();
    ~MountChanges();
    MountChanges(const MountChanges &) = delete;
    MountChanges &operator=(const MountChanges &) = delete;

    // True at the first call, after a change, and at every call where the table cannot be watched.
    bool changedSinceLastAsked();

private:
    int descriptor_ = -1;
    bool asked_ = false;
};

} // namespace quillmarsh::platform
