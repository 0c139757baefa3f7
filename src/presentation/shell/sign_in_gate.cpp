/*
 * Chooses which of three views the sign-in gate shows and guards the time up to the first frame
 * with a crash scope. Both change signals of the user view model lead to choose(), which derives
 * the view afresh from the model's current state. Separately, componentComplete() opens the scope,
 * watchFirstFrame() waits for a window, and onFirstFrame() closes the scope again.
 */
#include "presentation/shell/sign_in_gate.h"

#include "core/app_logger.h"
#include "presentation/shell/first_frame_watch.h"
#include "presentation/view_models/user_view_model.h"
#include "services/cloud/crash_reporter.h"

#include <QQuickWindow>

namespace quillmarsh {

namespace {
const QString kModule = QStringLiteral("main");
}

SignInGate::SignInGate(QQuickItem *parent) : QQuickItem(parent) {}

SignInGate::~SignInGate() = default;

QObject *SignInGate::user() const {
    return user_.data();
}

void SignInGate::setUser(QObject *user) {
    // An object of another type casts to null and is treated as no user, which gives "loading".
    auto *model = qobject_cast<UserViewModel *>(user);
    if (model == user_) {
        return;
    }
    // Without this, the previous model's signals would keep calling choose() on this gate.
    if (user_) {
        disconnect(user_, nullptr, this, nullptr);
    }
    user_ = model;
    if (user_) {
        connect(user_, &UserViewModel::changed, this, &SignInGate::choose);
        connect(user_, &UserViewModel::isLoggedInChanged, this, &SignInGate::choose);
    }
    Q_EMIT userChanged();
    choose();
}

void SignInGate::choose() {
    QString next = QStringLiteral("loading");
    if (user_ && user_->isLoggedIn()) {
        next = QStringLiteral("shell");
    } else if (user_ && !user_->isLoading()) {
        next = QStringLiteral("login");
    }
    // The model's signals also arrive when the view stays the same; viewChanged goes out only on a
    // real switch.
    if (next == view_) {
        return;
    }
    view_ = next;
    if (view_ != QLatin1String("loading")) {
        const bool signedIn = view_ == QLatin1String("shell");
        AppLogger::debug(QStringLiteral("AuthGate"), QStringLiteral("isLoggedIn=") +
                                                         (signedIn ? QStringLiteral("true") : QStringLiteral("false")));
    }
    Q_EMIT viewChanged();
}

void SignInGate::componentComplete() {
    QQuickItem::componentComplete();
    CrashReporter::instance().enterScope(QString::fromLatin1(kFirstFrameScope));
    scopeOpen_ = true;
    watchFirstFrame();
}

void SignInGate::itemChange(ItemChange change, const ItemChangeData &data) {
    QQuickItem::itemChange(change, data);
    // The item may enter a window before or after componentComplete(), so both call
    // watchFirstFrame(), and whichever comes second starts the watch.
    if (change == ItemSceneChange) {
        watchFirstFrame();
    }
}

void SignInGate::watchFirstFrame() {
    if (!scopeOpen_ || firstFrame_ || !window()) {
        return;
    }
    firstFrame_ = new FirstFrameWatch(*window(), [this] { onFirstFrame(); }, this);
    // Asks for a frame explicitly, so the watch does not depend on something else in the scene
    // changing.
    window()->update();
}

void SignInGate::onFirstFrame() {
    scopeOpen_ = false;
    CrashReporter::instance().exitScope(QString::fromLatin1(kFirstFrameScope));
    if (AppLogger *logger = AppLogger::instance()) {
        logger->info(kModule, QStringLiteral("首帧渲染完成"));
    }
}

} // namespace quillmarsh
