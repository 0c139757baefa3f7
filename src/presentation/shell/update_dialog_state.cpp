/*
 * Carries one release through the update dialog, from the idle buttons to a started installer or
 * an error. upgrade() runs _startDownload() detached, which reports through changed() and, for a
 * forced release that failed, goes on to the delayed close. open_ is the shared switch: work that
 * resumes after a wait checks it, and that this object still exists, before touching any state.
 */
#include "presentation/shell/update_dialog_state.h"

#include "core/app_info.h"
#include "core/detached_task.h"
#include "services/cloud/update_decision.h"
#include "services/cloud/update_download_service.h"
#include "services/cloud/version_service.h"

#include <QPointer>
#include <QUrl>

#include <QCoro/QCoroTimer>

#include <chrono>
#include <cmath>

namespace quillmarsh {

namespace {
const QString kTag = QStringLiteral("UpdateDialog");

VersionInfo storedVersionInfo() {
    // Falls back to a default record, so the dialog can be built before an update check has stored
    // anything.
    return VersionService::instance().versionInfo().value_or(VersionInfo{});
}

bool isHttpsAddress(const QString &address) {
    return !address.isEmpty() && QUrl(address).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}
} // namespace

UpdateDialogState::UpdateDialogState(QObject *parent)
    : UpdateDialogState(storedVersionInfo(), UpdateDownloadService::instance(), parent) {}

// The record is the dialog's own, so a later update check does not alter what it shows; the
// download service is only referenced and must outlive this object.
UpdateDialogState::UpdateDialogState(VersionInfo info, UpdateDownloadService &downloads, QObject *parent)
    : QObject(parent), info_(std::move(info)), downloads_(downloads) {}

QString UpdateDialogState::releaseDateText() const {
    if (!info_.releaseDate) {
        return {};
    }
    return info_.releaseDate->toQDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
}

bool UpdateDialogState::isForced() const {
    return UpdateDecision::of(AppInfo::instance().buildNumberInt(), info_, std::nullopt).forceUpdate;
}

int UpdateDialogState::percentOf(double progress) {
    // Rounds to the nearest whole number, with halves away from zero: 0.426 gives 43 and 0.125
    // gives 13.
    return int(std::lround(progress * 100.0));
}

void UpdateDialogState::upgrade() {
    startDetached(kTag, _startDownload());
}

void UpdateDialogState::dontRemind() {
    // Closing comes first, so closeRequested is sent before dismissed; storing the skip runs on
    // its own and is not waited for.
    close();
    startDetached(kTag, VersionService::instance().dismissUpdate());
    Q_EMIT dismissed();
}

void UpdateDialogState::markClosed() {
    open_ = false;
}

void UpdateDialogState::close() {
    if (open_) {
        // The flag falls after the signal. A handler that calls markClosed() meanwhile sets the
        // same value, and a second close() sends nothing.
        Q_EMIT closeRequested();
        open_ = false;
    }
}

// Every failure shows the same fixed text; no log line is written for it.
QCoro::Task<void> UpdateDialogState::_startDownload() {
    const QPointer<UpdateDialogState> self(this);
    downloading_ = true;
    progress_ = 0.0;
    failed_ = false;
    Q_EMIT changed();
    // These copies live in the coroutine's frame, so the download can continue after the dialog
    // object is gone.
    const QString address = info_.downloadUrl;
    const QString sha256 = info_.sha256;
    const QString signature = info_.signature;
    UpdateDownloadService &downloads = downloads_;
    bool started = false;
    try {
        if (!isHttpsAddress(address)) {
            // Thrown inside the try block, so a refused address ends in the same error state as a
            // failed download.
            throw UpdateDownloadError(QStringLiteral("Invalid download URL"));
        }
        const auto onProgress = [self](double fraction) {
            if (self && self->open_) {
                self->progress_ = fraction;
                Q_EMIT self->changed();
            }
        };
        QCoro::Task<QString> downloading = downloads.downloadInstaller(address, sha256, signature, onProgress);
        const QString installer = co_await downloading;
        QCoro::Task<void> launching = downloads.launchInstaller(installer);
        co_await launching;
        started = true;
    } catch (...) {
    }
    // The object may have been destroyed or closed during the waits; self must be tested before
    // any member is read.
    if (!self || !self->open_) {
        co_return;
    }
    if (started) {
        // downloading_ stays true here, so the buttons do not come back while the process is
        // ending.
        Q_EMIT installerStarted();
        co_return;
    }
    fail();
    if (isForced()) {
        QCoro::Task<void> closing = closeForcedUpdateLater();
        co_await closing;
    }
}

void UpdateDialogState::fail() {
    downloading_ = false;
    failed_ = true;
    Q_EMIT changed();
}

QCoro::Task<void> UpdateDialogState::closeForcedUpdateLater() {
    const QPointer<UpdateDialogState> self(this);
    const std::chrono::milliseconds delay(kForcedCloseDelayMs);
    QCoro::Task<void> waiting = QCoro::sleepFor(delay);
    co_await waiting;
    // The dialog can be closed or deleted during the delay, and then neither signal may follow.
    if (self && self->open_) {
        close();
        Q_EMIT dismissed();
    }
}

} // namespace quillmarsh
