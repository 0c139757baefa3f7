/*
 * Asks the service for the newest version once and weighs the answer against the running build
 * number and the version the user skipped. init() has to come before checkVersion(), since it
 * creates the API object and loads the skipped version. No decision is stored: each query works it
 * out from the two remembered values, so a check or a dismissal takes effect at the next query.
 */
#include "services/cloud/version_service.h"

#include "core/app_info.h"
#include "core/app_logger.h"
#include "core/error_text.h"
#include "core/state_error.h"
#include "data/services/settings_store.h"

#include <exception>

namespace quillmarsh {

namespace {

const QString kDismissedVersionKey = QStringLiteral("dismissed_version");

} // namespace

VersionService &VersionService::instance() {
    static VersionService service;
    return service;
}

VersionService::VersionService(QObject *parent) : QObject(parent) {}

VersionService::~VersionService() = default;

QCoro::Task<void> VersionService::init() {
    api_ = std::make_unique<VersionApi>(ApiClient::instance());
    dismissedVersion_ = SettingsStore().getString(kDismissedVersionKey);
    co_return;
}

QCoro::Task<void> VersionService::checkVersion() {
    if (checkDone_) {
        co_return;
    }
    // Set before the request, so a second call while this one runs sends nothing either.
    checkDone_ = true;
    try {
        // Thrown inside the try, so a call without init() ends in the debug log like a failed
        // request and does not reach the caller.
        if (!api_) {
            throw StateError(QStringLiteral("VersionService 未初始化，请先调用 init()"));
        }
        std::optional<VersionInfo> latest = co_await api_->getVersionInfo();
        // An empty answer leaves versionInfo_ as it was.
        if (latest) {
            versionInfo_ = std::move(latest);
        }
    } catch (...) {
        AppLogger::debug(QStringLiteral("VersionService"),
                         QStringLiteral("版本检测失败: ") + errorText(std::current_exception()));
    }
}

UpdateDecision VersionService::decision() const {
    return UpdateDecision::of(AppInfo::instance().buildNumberInt(), versionInfo_, dismissedVersion_);
}

QCoro::Task<void> VersionService::dismissUpdate() {
    if (!versionInfo_) {
        co_return;
    }
    // Set before the signal, so an observer that queries the service from changed() already sees
    // the new value.
    dismissedVersion_ = versionInfo_->latestVersion;
    SettingsStore().setString(kDismissedVersionKey, *dismissedVersion_);
    Q_EMIT changed();
}

} // namespace quillmarsh
