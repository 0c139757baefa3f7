/*
 * Starts the shell's background checks once its window has drawn a frame, so they do not delay the
 * first picture. Entering a window sets up the frame watch, which starts two independent
 * coroutines: one emits signals about updates, the other stores whether feedback was answered.
 */
#include "presentation/shell/shell_start_checks.h"

#include "core/detached_task.h"
#include "data/services/api/report_api.h"
#include "presentation/shell/first_frame_watch.h"
#include "presentation/theme/theme_manager.h"
#include "presentation/view_models/user_view_model.h"
#include "services/cloud/version_service.h"

#include <QQuickWindow>

namespace quillmarsh {

namespace {
const QString kTag = QStringLiteral("MainShell");
}

ShellStartChecks::ShellStartChecks(QQuickItem *parent) : QQuickItem(parent) {}

ShellStartChecks::~ShellStartChecks() = default;

QObject *ShellStartChecks::user() const {
    return user_.data();
}

void ShellStartChecks::setUser(QObject *user) {
    auto *model = qobject_cast<UserViewModel *>(user);
    if (model != user_) {
        user_ = model;
        Q_EMIT userChanged();
    }
}

void ShellStartChecks::itemChange(ItemChange change, const ItemChangeData &data) {
    QQuickItem::itemChange(change, data);
    // Leaving a scene reports a null window. Once firstFrame_ is set, moving to another window
    // does not start the checks again.
    if (change == ItemSceneChange && data.window && !firstFrame_) {
        firstFrame_ = new FirstFrameWatch(*data.window, [this] { startChecks(); }, this);
        // Requests a frame, as an idle window might otherwise swap none and the checks would wait.
        data.window->update();
    }
}

void ShellStartChecks::startChecks() {
    startDetached(kTag, checkForUpdate());
    startDetached(kTag, checkForReply());
}

QCoro::Task<void> ShellStartChecks::checkForUpdate() {
    const QPointer<ShellStartChecks> self(this);
    VersionService &versions = VersionService::instance();
    QCoro::Task<void> checking = versions.checkVersion();
    co_await checking;
    // The item may have been destroyed during the await, so members are reached only through self.
    if (!self) {
        co_return;
    }
    Q_EMIT self->updateChecked();
    if (versions.versionInfo() && versions.shouldShowUpdateDialog()) {
        Q_EMIT self->updateOffered();
    }
}

QCoro::Task<void> ShellStartChecks::checkForReply() {
    // Checked at the start only: a user who logs in later triggers no check here.
    if (!user_ || !user_->isLoggedIn()) {
        co_return;
    }
    const QPointer<ShellStartChecks> self(this);
    ReportApi reports;
    QCoro::Task<bool> asking = reports.hasReplied();
    const bool replied = co_await asking;
    if (self) {
        themeManager().setFeedbackHasReply(replied);
    }
}

} // namespace quillmarsh
