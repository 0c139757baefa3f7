/*
 * Remembers when each path was produced and answers whether it comes back inside the window; each
 * trip adds an entry to a bounded log.
 */
#include "services/actions/loop_fuse.h"

#include <utility>

namespace quillmarsh {

QString FuseLog::toString() const {
    return QStringLiteral("FuseLog(path: ") + path + QStringLiteral(", ruleName: ") + ruleName +
           QStringLiteral(", triggerTime: ") + triggerTime.toLocal().toIso8601String() + u')';
}

LoopFuse::LoopFuse(Clock clock) : clock_(std::move(clock)) {}

void LoopFuse::recordFingerprint(const QString &path) {
    // Producing a path again replaces its time, so its window starts over.
    fingerprints_.insert(path, clock_());
}

bool LoopFuse::wouldTrip(const QString &path) const {
    const auto found = fingerprints_.constFind(path);
    return found != fingerprints_.constEnd() && isFresh(*found, clock_());
}

bool LoopFuse::isLoopDetected(const QString &path, const QString &ruleName) {
    if (!wouldTrip(path)) {
        return false;
    }
    const DateTime now = clock_();
    fuseLogs_.push_back({path, ruleName, now.toLocal()});
    // The 101st trip pushes out the oldest entry.
    if (fuseLogs_.size() > static_cast<size_t>(kMaxFuseLogs)) {
        fuseLogs_.pop_front();
    }
    return true;
}

void LoopFuse::cleanUp() {
    const DateTime now = clock_();
    // Uses the same test as wouldTrip, so a sweep drops only entries that no longer trip.
    fingerprints_.removeIf([this, &now](const auto &entry) { return !isFresh(entry.value(), now); });
}

bool LoopFuse::isFresh(const DateTime &producedAt, const DateTime &now) const {
    // The bound is exclusive: 4999 ms trips, 5000 ms does not.
    return producedAt.msecsTo(now) < kWindowMs;
}

} // namespace quillmarsh
