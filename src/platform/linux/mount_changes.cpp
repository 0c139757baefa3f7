#include "platform/mount_changes.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace quillmarsh::platform {

MountChanges::MountChanges() : descriptor_(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {}

MountChanges::~MountChanges() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

bool MountChanges::changedSinceLastAsked() {
    // Every poll reports a change once: the first one only tells of changes since the open.
    pollfd watch{descriptor_, POLLPRI, 0};
    const bool changed = descriptor_ < 0 || ::poll(&watch, 1, 0) < 0 || (watch.revents & (POLLPRI | POLLERR)) != 0;
    const bool first = !asked_;
    asked_ = true;
    return first || changed;
}

} // namespace quillmarsh::platform
