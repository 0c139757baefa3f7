#pragma once

#include <QCoroTask>
#include <QString>

namespace quillmarsh {

// The identity of this computer for the current user account, sent at sign-in.
// Both calls never throw; a value is kept for the process once it was worked out, a fallback
// value never is (so the next call tries again).
class DeviceInfoHelper {
public:
    // The id kept in the secure store under "device_id"; on first use it is
    // "<user>@<host>_<platform word>". "device_" + epoch milliseconds when the store fails.
    static QCoro::Task<QString> getDeviceId();
    // "<host> (<platform word> <OS version>)"; "Windows PC" on failure.
    static QCoro::Task<QString> getDeviceName();
};

} // namespace quillmarsh
