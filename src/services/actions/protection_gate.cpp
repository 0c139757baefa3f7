#include "services/actions/protection_gate.h"

#include "services/actions/action_error.h"

namespace quillmarsh {

QCoro::Task<void> requireUnprotected(ProtectionCheck allowed, QString path) {
    const bool mayWrite = co_await allowed(path);
    if (!mayWrite) {
        throw ActionError(QStringLiteral("Watchdog blocked: target path is system-protected - ") + path);
    }
}

} // namespace quillmarsh
