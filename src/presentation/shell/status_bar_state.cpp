/*
 * Gathers the status bar's values from the version service, the program information and the cloud
 * endpoints. It stores none of them: each getter reads its source again, and the service's changed
 * signal is passed on so that bindings do the same.
 */
#include "presentation/shell/status_bar_state.h"

#include "core/app_info.h"
#include "data/services/api/cloud_endpoints.h"
#include "presentation/platform/url_opener.h"
#include "services/cloud/version_service.h"

namespace quillmarsh {

StatusBarState::StatusBarState(QObject *parent) : QObject(parent) {
    connect(&VersionService::instance(), &VersionService::changed, this, &StatusBarState::changed);
}

QString StatusBarState::version() const {
    return AppInfo::versionString();
}

bool StatusBarState::hasSkippedUpdate() const {
    return VersionService::instance().hasSkippedUpdate();
}

QString StatusBarState::latestVersion() const {
    const std::optional<VersionInfo> &info = VersionService::instance().versionInfo();
    // Until version information is stored there is nothing to point into, so the text is empty.
    return info ? info->latestVersion : QString();
}

bool StatusBarState::canOpenUpdate() const {
    return hasSkippedUpdate() && VersionService::instance().versionInfo().has_value();
}

QString StatusBarState::siteAddress() {
    return CloudEndpoints::siteBaseUrl();
}

QString StatusBarState::guidesAddress() {
    // The suffix brings its own leading slash, which is why the root must end without one.
    return siteAddress() + QStringLiteral("/guides/");
}

bool StatusBarState::openHelp() {
    return UrlOpener::open(guidesAddress());
}

bool StatusBarState::openHomePage() {
    return UrlOpener::open(siteAddress());
}

} // namespace quillmarsh
