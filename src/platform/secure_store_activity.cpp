/*
 * Counts overlapping calls so that busyChanged fires only when the first begins and the last ends:
 * two overlapping calls give one true and one false.
 */
#include "platform/secure_store_activity.h"

namespace quillmarsh::platform {

SecureStoreActivity::PendingCall::PendingCall(SecureStoreActivity &activity) : activity_(activity) {
    if (activity_.pending_++ == 0) {
        Q_EMIT activity_.busyChanged(true);
    }
}

SecureStoreActivity::PendingCall::~PendingCall() {
    if (--activity_.pending_ == 0) {
        Q_EMIT activity_.busyChanged(false);
    }
}

} // namespace quillmarsh::platform
