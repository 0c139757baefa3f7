#pragma once

#include "core/user_context.h"

#include <QString>

namespace quillmarsh::test {

// Signs one user in for the life of the object and out again after: the user context is
// shared by the whole process, so no test may leave its user behind for the next.
class SignedInUser {
public:
    explicit SignedInUser(const QString &uid) { UserContext::instance().setCurrentUid(uid); }
    ~SignedInUser() { UserContext::instance().reset(); }
    SignedInUser(const SignedInUser &) = delete;
    SignedInUser &operator=(const SignedInUser &) = delete;
};

} // namespace quillmarsh::test
