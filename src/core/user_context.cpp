/*
 * Holds one user id for the whole process, starting as guest and replaced on sign-in or reset.
 */
#include "core/user_context.h"

#include "core/app_logger.h"

namespace quillmarsh {

UserContext &UserContext::instance() {
    static UserContext context;
    return context;
}

void UserContext::setCurrentUid(const std::optional<QString> &uid) {
    // Only an absent value becomes guest; an empty string is kept as an id.
    const QString next = uid.value_or(kGuest);
    // An unchanged id writes no log line.
    if (next != uid_) {
        uid_ = next;
        AppLogger::debug(QStringLiteral("UserContext"), QStringLiteral("UserContext: uid 已更新为 ") + next);
    }
}

void UserContext::reset() {
    uid_ = kGuest;
}

} // namespace quillmarsh
