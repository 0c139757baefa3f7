#include "services/protection/watchdog_service.h"

#include "core/app_logger.h"
#include "core/error_text.h"
#include "core/nul_text.h"
#include "core/service_slot.h"
#include "core/user_context.h"
#include "data/repositories/library_repository.h"
#include "platform/path_rules.h"
#include "platform/real_location.h"
#include "services/conditions/file_handle.h"
#include "services/protection/watchdog_matcher.h"

#include <QTimer>

#include <exception>
#include <utility>

namespace quillmarsh {

namespace {

const QString kTag = QStringLiteral("WatchdogService");
const QString kNulPathRefusal = QStringLiteral("路径含空字符，禁止操作");

// The store's own selection: system rules for everyone, other rules for their owner only.
bool visibleTo(const Rule &rule, const QString &uid) {
    return rule.watchdogLevel == WatchdogLevel::system || rule.uid == uid;
}

QString describe(const Rule &rule) {
    return rule.description.value_or(rule.target.value_or(QString()));
}

// The whole file system when the folder is its root.
bool placeHolds(const platform::FileSystemPlace &folder, const platform::FileSystemPlace &place) {
    return folder.device == place.device && (folder.path == QString(path_rules::kSeparator) ||
                                             watchdog_matcher::isInsideFolder(place.path, folder.path));
}

std::optional<platform::FileSystemPlace> lowerCasePlace(std::optional<platform::FileSystemPlace> place) {
    if (place) {
        place->path = place->path.toLower();
    }
    return place;
}

} // namespace

WatchdogCheckResult WatchdogCheckResult::blocked(const QString &reason, std::optional<Rule> rule) {
    return {false, false, reason, std::move(rule)};
}

WatchdogCheckResult WatchdogCheckResult::whitelistedResult(const Rule &rule) {
    return {true, true, QStringLiteral("白名单规则放行: ") + describe(rule), rule};
}

const WatchdogCheckResult &WatchdogCheckResult::allowedResult() {
    static const WatchdogCheckResult allowed{true, false, std::nullopt, std::nullopt};
    return allowed;
}

QString WatchdogCheckResult::toString() const {
    const auto flag = [](bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("WatchdogCheckResult(allowed: %1, whitelisted: %2, reason: %3)")
        .arg(flag(allowed), flag(whitelisted), reason.value_or(QStringLiteral("null")));
}

WatchdogService &WatchdogService::instance() {
    return ServiceSlot<WatchdogService>::get("WatchdogService");
}

WatchdogService::WatchdogService(DatabaseService &db, Clock clock, QObject *parent)
    : QObject(parent), db_(db), clock_(std::move(clock)) {}

QCoro::Task<void> WatchdogService::ensureLoaded() {
    const DateTime now = clock_();
    const QString uid = UserContext::instance().uid();
    if (lastLoadedAt_ && uid == loadedUid_ && lastLoadedAt_->microsTo(now) < kRuleCacheSeconds * 1000000) {
        placeTargets(false);
        co_return;
    }
    try {
        rules_ = LibraryRepository(db_.store()).getWatchdogRules(uid);
        targets_.clear();
        for (const Rule &rule : std::as_const(rules_)) {
            targets_.append(watchdog_matcher::prepareTarget(rule));
        }
        loadedUid_ = uid;
        lastLoadedAt_ = now;
        placeTargets(true);
    } catch (const std::exception &error) {
        AppLogger::debug(kTag, QStringLiteral("加载看门狗规则失败: ") + errorText(error));
        if (rules_.isEmpty()) {
            AppLogger::debug(kTag, QStringLiteral("警告: 规则加载失败且无缓存，仅内置保护生效"));
        }
    }
}

void WatchdogService::placeTargets(bool rulesChanged) {
    bool mountsChanged = false;
    if (mountChanges_.changedSinceLastAsked()) {
        platform::MountTable mounts = platform::MountTable::current();
        mountsChanged = mounts != mounts_;
        mounts_ = std::move(mounts);
    }
    if (!rulesChanged && !mountsChanged) {
        return;
    }
    targetPlaces_.clear();
    for (const Rule &rule : std::as_const(rules_)) {
        const QString target = rule.target.value_or(QString()).trimmed();
        // The root names no folder a rule can hold (the check refuses it on its own).
        const bool folder = rule.watchdogType == WatchdogType::dir && path_rules::isAbsolute(target) &&
                            !watchdog_matcher::isRootPath(watchdog_matcher::normalizePath(target));
        targetPlaces_.append(folder ? lowerCasePlace(mounts_.placeOf(platform::RealLocation::of(target)))
                                    : std::nullopt);
    }
}

void WatchdogService::invalidateCache() {
    lastLoadedAt_.reset();
}

WatchdogCheckResult WatchdogService::check(const QString &path) {
    return checkNormalized(path, watchdog_matcher::normalizePath(watchdog_matcher::absolutePath(path)));
}

WatchdogCheckResult WatchdogService::check(const FileHandle &file) {
    return checkNormalized(file.path(), file.normalizedPath());
}

WatchdogCheckResult WatchdogService::checkNormalized(const QString &path, const QString &normalized) {
    if (!lastLoadedAt_) {
        AppLogger::debug(
            kTag, QStringLiteral(
                      "⚠️ 规则未加载，应先同步加载规则；本次按现有规则检查: ") +
                      path);
    }
    const QString uid = UserContext::instance().uid();
    // The system reads a path only up to U+0000, so no rule could judge what it names.
    WatchdogCheckResult answer =
        holdsNul(path) ? WatchdogCheckResult::blocked(kNulPathRefusal) : decide(normalized, uid);
    if (answer.allowed) {
        // A link on the way may lead somewhere else: that place must be allowed as well.
        const QString realPath = platform::RealLocation::of(path);
        const QString real = watchdog_matcher::normalizePath(realPath);
        if (real != normalized) {
            if (WatchdogCheckResult there = decide(real, uid); !there.allowed) {
                answer = std::move(there);
            }
        }
        // So may a bind mount: the place inside its file system must be allowed as well.
        if (WatchdogCheckResult there = decidePlace(realPath, uid); answer.allowed && !there.allowed) {
            answer = std::move(there);
        }
    }
    if (!answer.allowed) {
        recordIntercept(path, uid + u'\n' + normalized, answer);
    }
    return answer;
}

WatchdogCheckResult WatchdogService::decide(const QString &normalized, const QString &uid) {
    if (watchdog_matcher::isRootPath(normalized)) {
        return WatchdogCheckResult::blocked(QStringLiteral("根路径禁止操作"));
    }
    if (const Rule *rule = firstMatching(WatchdogNature::whitelist, normalized, uid)) {
        AppLogger::debug(kTag, QStringLiteral("白名单放行: ") + rule->target.value_or(QString()) +
                                   QStringLiteral(" → ") + normalized);
        return WatchdogCheckResult::whitelistedResult(*rule);
    }
    if (watchdog_matcher::isInsideUserAppData(normalized)) {
        AppLogger::debug(kTag,
                         QStringLiteral("⚠️ AppData 目录受保护（可通过白名单覆盖）: ") +
                             normalized);
        return WatchdogCheckResult::blocked(QStringLiteral("AppData 目录受保护"));
    }
    if (const Rule *rule = firstMatching(WatchdogNature::blacklist, normalized, uid)) {
        return WatchdogCheckResult::blocked(QStringLiteral("黑名单规则拦截: ") + describe(*rule), *rule);
    }
    return WatchdogCheckResult::allowedResult();
}

WatchdogCheckResult WatchdogService::decidePlace(const QString &realPath, const QString &uid) {
    const std::optional<platform::FileSystemPlace> place = lowerCasePlace(mounts_.placeOf(realPath));
    if (!place || firstHolding(WatchdogNature::whitelist, *place, uid)) {
        return WatchdogCheckResult::allowedResult();
    }
    if (const Rule *rule = firstHolding(WatchdogNature::blacklist, *place, uid)) {
        return WatchdogCheckResult::blocked(QStringLiteral("黑名单规则拦截: ") + describe(*rule), *rule);
    }
    return WatchdogCheckResult::allowedResult();
}

const Rule *WatchdogService::firstHolding(WatchdogNature nature, const platform::FileSystemPlace &place,
                                          const QString &uid) {
    for (qsizetype i = 0; i < rules_.size() && i < targetPlaces_.size(); ++i) {
        const Rule &rule = std::as_const(rules_)[i];
        const std::optional<platform::FileSystemPlace> &folder = std::as_const(targetPlaces_)[i];
        if (folder && rule.isEnabled && rule.watchdogNature == nature && visibleTo(rule, uid) &&
            placeHolds(*folder, place)) {
            return &rule;
        }
    }
    return nullptr;
}

const Rule *WatchdogService::firstMatching(WatchdogNature nature, const QString &normalized,
                                           const QString &uid) {
    for (qsizetype i = 0; i < rules_.size(); ++i) {
        const Rule &rule = std::as_const(rules_)[i];
        if (rule.isEnabled && rule.watchdogNature == nature && visibleTo(rule, uid) &&
            watchdog_matcher::matchesPrepared(rule, targets_[i], normalized, patterns_)) {
            return &rule;
        }
    }
    return nullptr;
}

void WatchdogService::recordIntercept(const QString &path, const QString &throttleKey,
                                      const WatchdogCheckResult &answer) {
    const DateTime now = clock_();
    if (interceptRecentlyRecorded(throttleKey, now)) {
        return;
    }
    lastInterceptAt_.insert(throttleKey, now);
    OperationLog record;
    record.ruleName = QStringLiteral("系统防护");
    record.actionType = ActionType::intercept;
    record.sourcePath = path;
    record.success = false;
    record.errorMessage = answer.reason.value_or(QStringLiteral("未知原因"));
    record.message = QStringLiteral("防护规则拦截: ") + answer.reason.value_or(QString());
    // Queued, so the caller's synchronous work finishes before the store is touched.
    QTimer::singleShot(0, this, [this, record] { writeIntercept(record); });
}

bool WatchdogService::interceptRecentlyRecorded(const QString &throttleKey, const DateTime &now) {
    const int64_t quietMicros = kInterceptQuietSeconds * 1000000;
    // Forget paths whose quiet minute is over, so the map holds only the last minute's paths.
    lastInterceptAt_.removeIf([&](const auto &entry) { return entry.value().microsTo(now) >= quietMicros; });
    return lastInterceptAt_.contains(throttleKey);
}

void WatchdogService::writeIntercept(OperationLog record) {
    record.uid = UserContext::instance().uid();
    record.timestamp = clock_();
    try {
        Store &store = db_.store();
        store.write([&] { store.operationLogs().put(record); });
        AppLogger::debug(kTag, QStringLiteral("拦截日志已记录: ") + record.message.value_or(QString()));
    } catch (const std::exception &error) {
        AppLogger::debug(kTag, QStringLiteral("记录拦截日志失败: ") + errorText(error));
    }
}

} // namespace quillmarsh
