/*
 * Runs a full scan for each timed rule when it falls due, then arms the timer for the next run.
 * init() first makes up for missed runs, after which scheduleAll() sets one timer per rule or
 * starts an overdue rule directly. A timer that fires leads to executeAndReschedule(), which reads
 * the rule afresh, scans and arms the next timer, so the chain lasts while the rule stays valid
 * and has a next time. running_ keeps a rule from overlapping itself, and lastStarts_ remembers
 * when its last scan began.
 */
#include "services/automation/scheduler_service.h"

#include "core/app_logger.h"
#include "core/detached_task.h"
#include "core/error_text.h"
#include "core/service_slot.h"
#include "core/user_context.h"
#include "data/models/rule_path_texts.h"
#include "data/repositories/rule_repository.h"
#include "data/services/store/store.h"

#include <QPointer>

#include <algorithm>

namespace quillmarsh {

namespace {

const QString kTag = QStringLiteral("SchedulerService");
const DebugLine debugLine(kTag);
constexpr int64_t kMinSecondsBetweenStarts = 60;

QString timeText(const DateTime &time) {
    return time.toLocal().toIso8601String();
}

} // namespace

SchedulerService::SchedulerService(Store &store, FullScan fullScan, Clock clock, qint64 maxTimerStepMs,
                                   QObject *parent)
    : QObject(parent), store_(store), fullScan_(std::move(fullScan)), clock_(std::move(clock)),
      maxTimerStepMs_(maxTimerStepMs) {}

SchedulerService::~SchedulerService() {
}

SchedulerService &SchedulerService::instance() {
    return ServiceSlot<SchedulerService>::get("SchedulerService");
}

QCoro::Task<void> SchedulerService::init() {
    const QPointer<SchedulerService> alive(this);
    // Awaited before scheduleAll(), because finished scans store a new lastScheduledAt from which
    // the intervals are then counted. In the other order the same overdue rules would be started
    // by scheduleRule() as well.
    co_await checkCompensation();
    if (alive) {
        scheduleAll();
    }
}

QCoro::Task<void> SchedulerService::refresh() {
    scheduleAll();
    co_return;
}

// Only the timers go. running_ and lastStarts_ stay, so a refresh in the middle of a scan neither
// starts that rule a second time beside it nor forgets when it began.
void SchedulerService::cancelAll() {
    for (auto &[uuid, timer] : timers_) {
        timer->deleteLater();
    }
    timers_.clear();
}

std::optional<DateTime> SchedulerService::pendingTriggerOf(const QString &ruleUuid) const {
    const auto found = timers_.find(ruleUuid);
    return found == timers_.end() ? std::nullopt : std::optional<DateTime>(found->second->deadline());
}

QList<Rule> SchedulerService::enabledRules() {
    QList<Rule> rules = RuleRepository(store_).getEnabledRules(UserContext::instance().uid());
    // A rule naming a place with U+0000 is invalid and never runs on its own.
    rules.removeIf(ruleHoldsNulPath);
    return rules;
}

void SchedulerService::scheduleAll() {
    cancelAll();
    for (const Rule &rule : enabledRules()) {
        if (isScheduledRule(rule)) {
            scheduleRule(rule);
        }
    }
    debugLine(QStringLiteral("定时调度器已启动: %1 条定时规则").arg(timers_.size()));
}

void SchedulerService::scheduleRule(const Rule &rule) {
    const std::optional<ScheduleConfig> config = ScheduleConfig::parse(*rule.scheduleConfig);
    if (!config) {
        return;
    }
    const DateTime now = clock_();
    std::optional<DateTime> next = config->nextTrigger(rule.lastScheduledAt, now);
    if (!next) {
        return;
    }
    // Applied before the overdue test, so a rule that started moments ago gets a timer instead of
    // an immediate second start.
    next = notTooSoon(rule.uuid, *next);
    // Only an interval can be overdue here, since a calendar time is counted from now. An interval
    // rule that never ran is due exactly now and takes the timer path.
    if (*next < now) {
        startDetached(kTag, executeAndReschedule(rule));
        return;
    }
    armTimer(rule, *next);
    debugLine(QStringLiteral("定时规则已注册: %1 → 下次触发: %2").arg(rule.name, timeText(*next)));
}

void SchedulerService::armTimer(const Rule &rule, const DateTime &due) {
    // Keeps one timer per rule: without this, the assignment below would lose the old timer's
    // pointer while it could still fire.
    dropTimer(rule.uuid);
    timers_[rule.uuid] = new DeadlineTimer(
        due, clock_,
        [this, rule] {
            dropTimer(rule.uuid);
            startDetached(kTag, executeAndReschedule(rule));
        },
        maxTimerStepMs_, this);
}

void SchedulerService::dropTimer(const QString &ruleUuid) {
    const auto found = timers_.find(ruleUuid);
    if (found != timers_.end()) {
        // Deleted later because the timer's own callback calls this; deleting it at once would
        // destroy the lambda, and the rule it holds, while it is still running.
        found->second->deleteLater();
        timers_.erase(found);
    }
}

std::optional<Rule> SchedulerService::currentRule(const QString &ruleUuid) {
    std::optional<Rule> rule = RuleRepository(store_).getRuleByUuid(ruleUuid, UserContext::instance().uid());
    if (!rule || !rule->isEnabled || rule->isDeleted || !isScheduledRule(*rule) || ruleHoldsNulPath(*rule)) {
        return std::nullopt;
    }
    return rule;
}

QCoro::Task<void> SchedulerService::executeAndReschedule(Rule rule) {
    // The timer may have been set long ago: run what is stored now, and only while it is still the
    // current user's enabled scheduled rule.
    std::optional<Rule> current;
    try {
        current = currentRule(rule.uuid);
    } catch (const std::exception &error) {
        debugLine(QStringLiteral("定时触发执行异常: %1 - %2").arg(rule.name, errorText(error)));
        // A failed read does not mean that the rule is gone. Going on with the copy keeps its
        // timetable alive, where an empty result would end it over one store error.
        current = rule;
    }
    // Parsed from the rule just read, so an edited timetable decides the next run even when an old
    // timer started this one.
    const std::optional<ScheduleConfig> config =
        current ? ScheduleConfig::parse(*current->scheduleConfig) : std::nullopt;
    if (!config) {
        debugLine(QStringLiteral("定时规则已失效，移除定时器: ") + rule.name);
        dropTimer(rule.uuid);
        co_return;
    }
    // The skipped turn is still rescheduled below, so the rule loses one run and not its
    // timetable.
    if (running_.contains(current->uuid)) {
        debugLine(QStringLiteral("规则正在执行中，跳过本次定时触发: ") + current->name);
    } else {
        const QPointer<SchedulerService> alive(this);
        running_.insert(current->uuid);
        // Noted before the scan, so the minimum gap is measured from start to start.
        lastStarts_.insert(current->uuid, clock_());
        co_await runFullScan(*current);
        if (!alive) {
            co_return;
        }
        // Reached after a failed scan too, because runFullScan() keeps standard exceptions to
        // itself. A uuid left in running_ would make every later turn skip the rule.
        running_.remove(current->uuid);
    }
    rescheduleAfterExecution(*current, *config);
}

QCoro::Task<void> SchedulerService::runFullScan(Rule rule) {
    const QPointer<SchedulerService> alive(this);
    std::optional<QString> failure;
    try {
        debugLine(QStringLiteral("定时触发执行开始: ") + rule.name);
        const FullScanResult result = co_await fullScan_(rule, rule.uid);
        if (!alive) {
            co_return;
        }
        debugLine(QStringLiteral("定时触发执行完成: %1 | 扫描: %2, 匹配: %3, 成功: %4, 失败: %5")
                      .arg(rule.name)
                      .arg(result.totalScanned)
                      .arg(result.matched)
                      .arg(result.executed)
                      .arg(result.failed));
        // Skipped when the scan throws, so the stored time remains that of the last scan that
        // finished.
        updateLastScheduledAt(rule);
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (failure && alive) {
        debugLine(QStringLiteral("定时触发执行异常: %1 - %2").arg(rule.name, *failure));
    }
}

// Writes this one column by id, so edits made to the rule during the scan are not overwritten by
// the older copy. A failed write is logged here and does not turn a finished scan into a failed
// one.
void SchedulerService::updateLastScheduledAt(const Rule &rule) {
    try {
        const DateTime now = clock_();
        store_.write([&] {
            store_.rules().update("\"lastScheduledAt\" = ?", {now.utcMicros()},
                                  SqlFilter().equals("id", rule.id));
        });
    } catch (const std::exception &error) {
        debugLine(QStringLiteral("更新 lastScheduledAt 失败: ") + errorText(error));
    }
}

void SchedulerService::rescheduleAfterExecution(const Rule &rule, const ScheduleConfig &config) {
    // An interval counts from the end of the run.
    if (const std::optional<DateTime> next = config.nextTriggerFrom(clock_())) {
        armTimer(rule, notTooSoon(rule.uuid, *next));
    }
}

// With a start at 10:00:00, a due time of 10:00:20 moves to 10:01:00 and one of 10:05:00 stays. A
// rule that has not started since this service was created is not held back.
DateTime SchedulerService::notTooSoon(const QString &ruleUuid, const DateTime &due) const {
    const auto started = lastStarts_.constFind(ruleUuid);
    return started == lastStarts_.cend() ? due : std::max(due, started->addSecs(kMinSecondsBetweenStarts));
}

// Each run is awaited before the next rule is looked at, so missed scans follow one another
// instead of all starting together. A rule with no lastScheduledAt skips the due test and runs
// now.
QCoro::Task<void> SchedulerService::checkCompensation() {
    const QPointer<SchedulerService> alive(this);
    for (const Rule &rule : enabledRules()) {
        if (!isScheduledRule(rule) || !rule.isEnabled) {
            continue;
        }
        const std::optional<ScheduleConfig> config = ScheduleConfig::parse(*rule.scheduleConfig);
        if (!config) {
            continue;
        }
        if (rule.lastScheduledAt) {
            // Only the first time after the last run is tested, so several missed turns lead to
            // one run: a daily 10:00 rule last run on Monday at 10:01 was due on Tuesday, and on
            // Thursday it runs once.
            const std::optional<DateTime> due = config->nextTriggerFrom(*rule.lastScheduledAt);
            if (!due || *due >= clock_()) {
                continue;
            }
            debugLine(QStringLiteral("补偿触发: %1 (上次执行: %2, 应触发: %3)")
                          .arg(rule.name, timeText(*rule.lastScheduledAt), timeText(*due)));
        }
        co_await executeAndReschedule(rule);
        if (!alive) {
            co_return;
        }
    }
}

} // namespace quillmarsh
