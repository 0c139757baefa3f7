#include "platform/mount_changes.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace quillmarsh::platform {

MountChanges::MountChanges() : handle_(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {}

MountChanges::~MountChanges() {
    if (handle_ >= 0) {
        ::close(handle_);
    }
}

bool MountChanges::changed() {
    if (handle_ < 0) {
        return true;
    }
    // Each poll takes the flag down, so a change after this question is seen by the next one.
    pollfd watched{handle_, POLLPRI, 0};
    const bool flagged = ::poll(&watched, 1, 0) != 0 && (watched.revents & (POLLPRI | POLLERR)) != 0;
    const bool first = !asked_;
    asked_ = true;
    return flagged || first;
}

} // namespace quillmarsh::platform
