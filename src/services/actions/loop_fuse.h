#pragma once

#include "platform/date_time.h"

#include <QHash>
#include <QString>

#include <deque>
#include <functional>

namespace quillmarsh {

// One trip of the loop fuse, kept in memory for diagnosis.
struct FuseLog {
    QString path;
    QString ruleName;
    DateTime triggerTime;

    // "FuseLog(path: <path>, ruleName: <name>, triggerTime: <local time>)"
    QString toString() const;
};

// Stops a chain from working on a file that a step produced moments ago, which is how a rule
// would otherwise chase its own output around (a move into a watched folder, a rename...).
// Paths are compared as exact texts.
class LoopFuse {
public:
    using Clock = std::function<DateTime()>;

    static constexpr int64_t kWindowMs = 5000;
    static constexpr int kMaxFuseLogs = 100;

    explicit LoopFuse(Clock clock = &DateTime::now);

    void recordFingerprint(const QString &path);
    // Whether isLoopDetected would answer true, leaving no entry.
    bool wouldTrip(const QString &path) const;
    // True (and a FuseLog entry) when path was produced less than 5 s ago.
    bool isLoopDetected(const QString &path, const QString &ruleName);
    // Forgets fingerprints older than 5 s.
    void cleanUp();

    const std::deque<FuseLog> &fuseLogs() const { return fuseLogs_; }
    qsizetype fingerprintCount() const { return fingerprints_.size(); }

private:
    bool isFresh(const DateTime &producedAt, const DateTime &now) const;

    Clock clock_;
    QHash<QString, DateTime> fingerprints_;
    std::deque<FuseLog> fuseLogs_;
};

} // namespace quillmarsh
