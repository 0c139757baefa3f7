/*
 * Weighs this build against the latest release and the skipped version; without a release every
 * flag stays false.
 */
#include "services/cloud/update_decision.h"

namespace quillmarsh {

UpdateDecision UpdateDecision::of(qint64 buildNumber, const std::optional<VersionInfo> &latest,
                                  const std::optional<QString> &dismissedVersion) {
    if (!latest) {
        return {};
    }
    UpdateDecision decision;
    decision.hasUpdate = buildNumber < latest->latestBuild;
    decision.forceUpdate = latest->forceUpdate || buildNumber < latest->minBuild;
    decision.hasSkippedUpdate = decision.hasUpdate && !decision.forceUpdate && dismissedVersion.has_value();
    // Build 120 against latest 130 and minimum 125 is forced, so a skip is ignored; with minimum
    // 110, skipping that version hides the dialog.
    decision.shouldShowUpdateDialog =
        decision.hasUpdate && (decision.forceUpdate || dismissedVersion != latest->latestVersion);
    return decision;
}

} // namespace quillmarsh
