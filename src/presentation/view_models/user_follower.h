#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace quillmarsh {

class UserViewModel;

// How a view model follows the signed-in user: bound to one user view model at a time, it
// hands the user id ("guest" when nobody is signed in) to the callback at binding and at every
// change of that model. Binding again replaces the earlier listener, so there is only ever one.
class UserFollower {
public:
    using OnUser = std::function<void(const QString &uid)>;

    UserFollower(QObject *owner, OnUser onUser);
    ~UserFollower();
    UserFollower(const UserFollower &) = delete;
    UserFollower &operator=(const UserFollower &) = delete;

    void bind(UserViewModel *model);
    void unbind();
    UserViewModel *model() const;

private:
    void tell() const;

    QObject *owner_;
    OnUser onUser_;
    QPointer<UserViewModel> model_;
    QMetaObject::Connection listener_;
};

} // namespace quillmarsh
