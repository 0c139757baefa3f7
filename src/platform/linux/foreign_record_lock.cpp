#include "platform/linux/foreign_record_lock.h"

#include <fcntl.h>
#include <unistd.h>

namespace quillmarsh::platform {

bool hasForeignRecordLock(int fd) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const bool answered = ::fcntl(fd, F_OFD_GETLK, &probe) == 0;
    // A classic lock of this very process also conflicts with an OFD probe; it is not foreign.
    return answered && probe.l_type != F_UNLCK && probe.l_pid != ::getpid();
}

} // namespace quillmarsh::platform
