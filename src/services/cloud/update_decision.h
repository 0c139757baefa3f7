#pragma once

#include "data/services/api/version_records.h"

#include <QString>

#include <optional>

namespace quillmarsh {

// What the update check means for this build: whether a newer build exists, whether it is
// forced, whether the user skipped it and whether the update dialog should show.
struct UpdateDecision {
    bool hasUpdate = false;
    bool forceUpdate = false;
    bool hasSkippedUpdate = false;
    bool shouldShowUpdateDialog = false;

    // buildNumber: this build's number (0 when it is not a whole number); dismissedVersion:
    // the version the user chose to skip, if any.
    static UpdateDecision of(qint64 buildNumber, const std::optional<VersionInfo> &latest,
                             const std::optional<QString> &dismissedVersion);
};

} // namespace quillmarsh
