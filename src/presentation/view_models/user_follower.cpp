/*
 * Links one user view model to a callback: bind drops the old connection, stores the new model and
 * only then tells, so the id comes from the model just bound.
 */
#include "presentation/view_models/user_follower.h"

#include "presentation/view_models/user_view_model.h"

namespace quillmarsh {

UserFollower::UserFollower(QObject *owner, OnUser onUser) : owner_(owner), onUser_(std::move(onUser)) {}

UserFollower::~UserFollower() {
    unbind();
}

void UserFollower::bind(UserViewModel *model) {
    unbind();
    model_ = model;
    if (model) {
        listener_ = QObject::connect(model, &UserViewModel::changed, owner_, [this] { tell(); });
    }
    // A null model is told too; userIdOf turns it into the guest id.
    tell();
}

UserViewModel *UserFollower::model() const {
    return model_;
}

void UserFollower::unbind() {
    QObject::disconnect(listener_);
    model_ = nullptr;
}

void UserFollower::tell() const {
    onUser_(userIdOf(model_));
}

} // namespace quillmarsh
