#pragma once

#include <QString>

#include <optional>

namespace quillmarsh {

// The id of the signed-in user, "guest" while nobody is signed in. User data is partitioned
// by it: code that lists, queries or saves user records takes the id from here.
class UserContext {
public:
    static inline const QString kGuest = QStringLiteral("guest");

    // The one context of the process.
    static UserContext &instance();

    const QString &uid() const { return uid_; }
    // No value means "guest".
    void setCurrentUid(const std::optional<QString> &uid);
    void reset();
    bool isGuest() const { return uid_ == kGuest; }

private:
    UserContext() = default;
    QString uid_ = kGuest;
};

} // namespace quillmarsh
