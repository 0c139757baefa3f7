#pragma once

#include "core/deadline_timer.h"
#include "data/models/rule.h"
#include "data/services/store/store.h"
#include "platform/date_time.h"
#include "services/automation/schedule_config.h"
#include "services/engine/rule_engine.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quillmarsh {

// Runs the user's interval, calendar and cron rules on time: one timer per scheduled rule, a full
// scan of the rule's folders when it fires, then the next timer. At start it catches up on runs
// that fell due while the program was not running. Only Rule.lastScheduledAt is stored.
class SchedulerService : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<DateTime()>;
    // Runs a rule over every file of its folders on behalf of its owner.
    using FullScan = std::function<QCoro::Task<FullScanResult>(Rule rule, std::optional<QString> uid)>;

    // The composition root builds the program's scheduler; tests build their own over their store.
    SchedulerService(Store &store, FullScan fullScan, Clock clock = &DateTime::now,
                     qint64 maxTimerStepMs = DeadlineTimer::kMaxStepMs, QObject *parent = nullptr);
    ~SchedulerService() override;
    // The scheduler the composition root built.
    static SchedulerService &instance();

    // Catch-up runs, then every scheduled rule of the current user gets its timer. Raises only when
    // reading the rules fails.
    QCoro::Task<void> init();
    // All timers are set again from the stored rules (no catch-up).
    QCoro::Task<void> refresh();
    // Drops every pending timer, e.g. once the user's records have been deleted; runs in progress end
    // normally.
    void cancelAll();

    int pendingTimerCount() const { return static_cast<int>(timers_.size()); }
    // When the rule's pending timer fires; none without one.
    std::optional<DateTime> pendingTriggerOf(const QString &ruleUuid) const;
    bool isRunning(const QString &ruleUuid) const { return running_.contains(ruleUuid); }

private:
    QList<Rule> enabledRules();
    void scheduleAll();
    void scheduleRule(const Rule &rule);
    void armTimer(const Rule &rule, const DateTime &due);
    void dropTimer(const QString &ruleUuid);
    // The stored rule when it is still the current user's enabled scheduled rule.
    std::optional<Rule> currentRule(const QString &ruleUuid);
    QCoro::Task<void> executeAndReschedule(Rule rule);
    QCoro::Task<void> runFullScan(Rule rule);
    void updateLastScheduledAt(const Rule &rule);
    void rescheduleAfterExecution(const Rule &rule, const ScheduleConfig &config);
    // The due time, or later when the rule started less than a minute before it.
    DateTime notTooSoon(const QString &ruleUuid, const DateTime &due) const;
    QCoro::Task<void> checkCompensation();

    Store &store_;
    FullScan fullScan_;
    Clock clock_;
    qint64 maxTimerStepMs_;
    std::map<QString, DeadlineTimer *> timers_;
    QSet<QString> running_;
    // When each rule last started a scheduled run.
    QHash<QString, DateTime> lastStarts_;
    // Runs suspended in a scan test this before they touch the service again.
};

} // namespace quillmarsh
