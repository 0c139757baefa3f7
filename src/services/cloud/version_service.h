#pragma once

#include "data/services/api/version_api.h"
#include "services/cloud/update_decision.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace quillmarsh {

// The once-per-process update check and the version the user chose to skip (settings key
// "dismissed_version"). Observers hear changed() when the user dismisses a version.
class VersionService : public QObject {
    Q_OBJECT
public:
    // The process-wide service.
    static VersionService &instance();

    explicit VersionService(QObject *parent = nullptr);
    ~VersionService() override;

    // Once, at start after the API client: StateError when the client is not set up; loads
    // the dismissed version.
    QCoro::Task<void> init();
    // Asks the service at most once per process, also when that one try failed; a failure
    // goes to the debug console only. Does not notify.
    QCoro::Task<void> checkVersion();

    // The answer of the last successful check.
    const std::optional<VersionInfo> &versionInfo() const { return versionInfo_; }
    const std::optional<QString> &dismissedVersion() const { return dismissedVersion_; }

    // Each raises AppInfo's StateError before AppInfo::init.
    bool hasUpdate() const { return decision().hasUpdate; }
    bool forceUpdate() const { return decision().forceUpdate; }
    bool hasSkippedUpdate() const { return decision().hasSkippedUpdate; }
    bool shouldShowUpdateDialog() const { return decision().shouldShowUpdateDialog; }

    // Skips the latest version (saved, observers notified); nothing without an answer.
    QCoro::Task<void> dismissUpdate();

Q_SIGNALS:
    void changed();

private:
    UpdateDecision decision() const;

    std::unique_ptr<VersionApi> api_;
    std::optional<VersionInfo> versionInfo_;
    bool checkDone_ = false;
    std::optional<QString> dismissedVersion_;
};

} // namespace quillmarsh
