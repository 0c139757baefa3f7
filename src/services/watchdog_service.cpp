/*
 * Decides whether a file operation on a path may go ahead, from fixed protections and the rules
 * held in rules_. Callers await ensureLoaded() first, then call check(), which is synchronous and
 * never loads rules itself. check() normalises the path, lets decide() judge it, and hands a
 * refusal to recordIntercept(), which queues a log write for the event loop. Loader, log writer
 * and clock are passed in, and the one clock times both the age of the rules and the pause between
 * log records.
 */
#include "services/watchdog_service.h"

#include "core/error_text.h"
#include "services/watchdog_matcher.h"

#include <QDebug>
#include <QTimer>

#include <exception>
#include <utility>

namespace quillmarsh {

namespace {

const QString kTag = QStringLiteral("WatchdogService");

void debugLine(const QString &message) {
    qDebug().noquote() << "[" + kTag + "]" << message;
}

// Text for a rule in a reason: its description, else its target, else an empty string.
QString describe(const Rule &rule) {
    return rule.description.value_or(rule.target.value_or(QString()));
}

} // namespace

WatchdogCheckResult WatchdogCheckResult::blocked(const QString &reason, std::optional<Rule> rule) {
    return {false, false, reason, std::move(rule)};
}

WatchdogCheckResult WatchdogCheckResult::whitelistedResult(const Rule &rule) {
    return {true, true, QStringLiteral("白名单规则放行: ") + describe(rule), rule};
}

// One shared instance serves each plain approval. It carries no reason and no rule, so nothing in
// it depends on the path.
const WatchdogCheckResult &WatchdogCheckResult::allowedResult() {
    static const WatchdogCheckResult allowed{true, false, std::nullopt, std::nullopt};
    return allowed;
}

QString WatchdogCheckResult::toString() const {
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    // The three values go into a single arg() call, so a "%1" inside a reason, which may quote a
    // path, is not taken for a placeholder.
    return QStringLiteral("WatchdogCheckResult(allowed: %1, whitelisted: %2, reason: %3)")
        .arg(flag(allowed), flag(whitelisted), reason.value_or(QStringLiteral("null")));
}

WatchdogService &WatchdogService::instance() {
    // Bound to the store once the database service is in place; until then only the fixed
    // protections apply.
    static WatchdogService service([](QString) -> QCoro::Task<QList<Rule>> { co_return QList<Rule>{}; },
                                   [](OperationLog) -> QCoro::Task<void> { co_return; });
    return service;
}

WatchdogService::WatchdogService(RuleLoader loadRules, LogWriter writeLog, Clock clock, QObject *parent)
    : QObject(parent), loadRules_(std::move(loadRules)), writeLog_(std::move(writeLog)),
      clock_(std::move(clock)) {}

// Reloads the rules once they are kRuleCacheSeconds old. A failed load throws nothing to the
// caller: the previous rules stay in force.
QCoro::Task<void> WatchdogService::ensureLoaded() {
    const DateTime now = clock_();
    if (lastLoadedAt_ && lastLoadedAt_->microsTo(now) < kRuleCacheSeconds * 1000000) {
        co_return;
    }
    try {
        rules_ = co_await loadRules_(currentUid());
        // Set only after a successful load, so a failure leaves the old time and the next call
        // tries again. The age counts from before the load began.
        lastLoadedAt_ = now;
    } catch (const std::exception &error) {
        debugLine(QStringLiteral("加载看门狗规则失败: ") + errorText(error));
        if (rules_.isEmpty()) {
            debugLine(QStringLiteral("警告: 规则加载失败且无缓存，仅内置保护生效"));
        }
    }
}

QString WatchdogService::currentUid() const {
    return QStringLiteral("guest");
}

void WatchdogService::onUserChanged() {}

// Clears only the load time. The rules stay usable, so check() goes on judging by them until
// ensureLoaded() has fetched new ones.
void WatchdogService::invalidateCache() {
    lastLoadedAt_.reset();
}

WatchdogCheckResult WatchdogService::check(const QString &path) {
    if (!lastLoadedAt_) {
        debugLine(QStringLiteral("规则未加载，应先同步加载规则；暂按现有规则检查: ") + path);
    }
    const QString normalized = watchdog_matcher::normalizePath(path);
    const WatchdogCheckResult answer = decide(normalized);
    if (!answer.allowed) {
        recordIntercept(path, normalized, answer);
    }
    return answer;
}

// The first step that applies wins, so the order is the policy. The root check precedes the
// whitelist, so no rule can open a root path; the whitelist precedes AppData and the blacklist, so
// it overrides both. A path matching a whitelist and a blacklist rule is allowed.
WatchdogCheckResult WatchdogService::decide(const QString &normalized) {
    if (watchdog_matcher::isRootPath(normalized)) {
        return WatchdogCheckResult::blocked(QStringLiteral("根路径禁止操作"));
    }
    if (const Rule *rule = firstMatching(WatchdogNature::whitelist, normalized)) {
        debugLine(QStringLiteral("白名单放行: ") + rule->target.value_or(QString()) + QStringLiteral(" → ") +
                  normalized);
        return WatchdogCheckResult::whitelistedResult(*rule);
    }
    if (watchdog_matcher::isInsideUserAppData(normalized)) {
        debugLine(QStringLiteral("⚠️ AppData 目录受保护（可通过白名单覆盖）: ") +
                  normalized);
        return WatchdogCheckResult::blocked(QStringLiteral("AppData 目录受保护"));
    }
    if (const Rule *rule = firstMatching(WatchdogNature::blacklist, normalized)) {
        return WatchdogCheckResult::blocked(QStringLiteral("黑名单规则拦截: ") + describe(*rule), *rule);
    }
    return WatchdogCheckResult::allowedResult();
}

// Returns the first enabled match in list order, or null. The pointer leads into rules_ and is
// valid only until the next load replaces the list, so results store a copy of the rule.
const Rule *WatchdogService::firstMatching(WatchdogNature nature, const QString &normalized) {
    for (const Rule &rule : std::as_const(rules_)) {
        if (rule.isEnabled && rule.watchdogNature == nature &&
            watchdog_matcher::matchesRule(rule, normalized, patterns_)) {
            return &rule;
        }
    }
    return nullptr;
}

void WatchdogService::recordIntercept(const QString &path, const QString &normalized,
                                      const WatchdogCheckResult &answer) {
    const DateTime now = clock_();
    // A skipped repeat does not renew the entry. With a quiet time of 60 s, refusals of one path
    // at 0, 30 and 70 s give records at 0 and 70.
    if (interceptRecentlyRecorded(normalized, now)) {
        return;
    }
    // Noted before the write is queued, so refusals arriving ahead of it are already held back,
    // and a failed write is not retried within the quiet time.
    lastInterceptAt_.insert(normalized, now);
    const QString reason = answer.reason.value_or(QStringLiteral("未知原因"));
    OperationLog record;
    record.timestamp = now;
    record.ruleName = QStringLiteral("系统防护");
    record.actionType = ActionType::intercept;
    record.sourcePath = path;
    record.success = false;
    record.errorMessage = reason;
    record.message = QStringLiteral("防护规则拦截: ") + answer.reason.value_or(QString());
    // Queued, so the caller's synchronous work finishes before the store is touched.
    QTimer::singleShot(0, this, [this, record] { auto write = writeIntercept(record); });
}

bool WatchdogService::interceptRecentlyRecorded(const QString &normalized, const DateTime &now) {
    const int64_t quietMicros = kInterceptQuietSeconds * 1000000;
    // Forget paths whose quiet minute is over, so the map holds only the last minute's paths.
    lastInterceptAt_.removeIf([&](const auto &entry) { return entry.value().microsTo(now) >= quietMicros; });
    return lastInterceptAt_.contains(normalized);
}

// Takes the record by value, so the coroutine owns it while the write is suspended. A failed write
// is only reported in the debug output; the refusal was already returned.
QCoro::Task<void> WatchdogService::writeIntercept(OperationLog record) {
    record.uid = currentUid();
    // Copied here because the record is moved away by the write below.
    const QString message = record.message.value_or(QString());
    try {
        co_await writeLog_(std::move(record));
        debugLine(QStringLiteral("拦截日志已记录: ") + message);
    } catch (const std::exception &error) {
        debugLine(QStringLiteral("记录拦截日志失败: ") + errorText(error));
    }
}

} // namespace quillmarsh
