/*
 * Answers whether a file operation may touch a path, and logs the refusals. ensureLoaded caches
 * the rules in memory with two lists kept in step by index: their prepared targets and the places
 * they hold in mounted file systems. A check judges the path by its name, by the real location
 * behind links and by its place in the file system, and one refusal is enough. Checks against an
 * opened folder reuse a verdict kept for that folder where it can stand for the files in it. Rules
 * should be loaded before checking; otherwise checks run with whatever rules are in memory.
 */
#include "services/protection/watchdog_service.h"

#include "core/app_logger.h"
#include "core/error_text.h"
#include "core/nul_text.h"
#include "core/service_slot.h"
#include "core/user_context.h"
#include "data/repositories/library_repository.h"
#include "platform/data_folder.h"
#include "platform/path_rules.h"
#include "platform/real_location.h"
#include "services/conditions/file_handle.h"
#include "services/protection/watchdog_matcher.h"

#include <QTimer>

#include <algorithm>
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
    // The root needs its own case: isInsideFolder looks for a separator after the folder's text,
    // and in "/a" the character after "/" is "a". Equal paths on different devices are different
    // places, so the device is compared first.
    return folder.device == place.device && (folder.path == QString(path_rules::kSeparator) ||
                                             watchdog_matcher::isInsideFolder(place.path, folder.path));
}

// Rule targets are matched ignoring case, so places are folded the same way. The folding comes
// after the mount table lookup, which is given the path as it is spelled.
platform::FileSystemPlace lowerCase(platform::FileSystemPlace place) {
    place.path = place.path.toLower();
    return place;
}

std::optional<platform::FileSystemPlace> lowerCasePlace(std::optional<platform::FileSystemPlace> place) {
    if (place) {
        return lowerCase(*std::move(place));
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
    // Rules stay good for kRuleCacheSeconds and only for the user they were read for. Mounts can
    // change in the meantime, so even a hit lets placeTargets look at them.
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
        // A failed read keeps the earlier rules in force and leaves the load time untouched, so
        // the next call tries again; rules of a previous user are sorted out at each check by
        // visibleTo. With no rules at all, root paths and configuration folders are still refused.
        if (rules_.isEmpty()) {
            AppLogger::debug(kTag, QStringLiteral("警告: 规则加载失败且无缓存，仅内置保护生效"));
        }
    }
}

// Works out anew which file system places the rules hold, but only when the rules or the mount
// table changed. The comparison with the old table keeps a change notice without a real difference
// from discarding the folder verdicts.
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
    // Waits for an act under the old stamp to finish, then makes the kept folder verdicts stale,
    // as each carries the generation it was made in.
    generation_ = inForce_->advance();
    // Needed before the loop: placesHeldBy asks through holdsUsersOwnFolder whether a mounted file
    // system contains these places.
    usersOwnPlaces_ = placesOfUsersOwnFolders();
    for (const Rule &rule : std::as_const(rules_)) {
        targetPlaces_.append(placesHeldBy(rule));
    }
}

// The places where a folder rule's files lie, whatever name they are reached by. File rules and
// relative targets hold none and work by name alone.
QList<platform::FileSystemPlace> WatchdogService::placesHeldBy(const Rule &rule) const {
    const QString target = rule.target.value_or(QString()).trimmed();
    // The root names no folder a rule can hold (the check refuses it on its own).
    if (rule.watchdogType != WatchdogType::dir || !path_rules::isAbsolute(target) ||
        watchdog_matcher::isRootPath(watchdog_matcher::normalizePath(target))) {
        return {};
    }
    const QString folder = platform::RealLocation::of(target);
    QList<platform::FileSystemPlace> places;
    if (std::optional<platform::FileSystemPlace> own = lowerCasePlace(mounts_.placeOf(folder))) {
        places.append(*std::move(own));
    }
    // A whitelist rule releases its own place only; what is mounted inside it is not released
    // under its other names.
    if (rule.watchdogNature != WatchdogNature::blacklist) {
        return places;
    }
    // What is mounted inside a protected folder may be mounted elsewhere as well. A system folder
    // holds only whole file systems mounted there: tools bind users' own folders below /run and
    // /var (a chroot's home, a container's root), which stay theirs under their own names. Nor
    // does it hold the file system of the user's home or of the program's data, which container
    // tools bind whole there too (the host's root at /run/host): every file of the user's would be
    // refused through its own name.
    const bool systemRule = rule.watchdogLevel != WatchdogLevel::user;
    // With /photos of a disk mounted at /srv/keep/p, a user's blacklist rule on /srv/keep also
    // holds that disk's /photos, so the same files are refused at /mnt/disk/photos. A system rule
    // passes over it, because "/photos" is not the whole file system.
    for (platform::FileSystemPlace mounted : mounts_.placesMountedWithin(folder, Qt::CaseInsensitive)) {
        mounted = lowerCase(std::move(mounted));
        const bool whole = mounted.path == QString(path_rules::kSeparator);
        if (!systemRule || (whole && !holdsUsersOwnFolder(mounted))) {
            places.append(std::move(mounted));
        }
    }
    return places;
}

QList<platform::FileSystemPlace> WatchdogService::placesOfUsersOwnFolders() const {
    QList<platform::FileSystemPlace> places;
    for (const QString &folder : {qEnvironmentVariable("HOME"), platform::appDataFolder()}) {
        if (folder.isEmpty()) {
            continue;
        }
        // Placed through the mount table as the rules' folders are: a file's own device number
        // differs from the mount's on btrfs subvolumes and overlays.
        if (std::optional<platform::FileSystemPlace> place =
                lowerCasePlace(mounts_.placeOf(platform::RealLocation::of(folder)))) {
            places.append(*std::move(place));
        }
    }
    return places;
}

bool WatchdogService::holdsUsersOwnFolder(const platform::FileSystemPlace &place) const {
    // Asks whether the mounted place contains the user's folder, not the reverse: a whole disk at
    // "/" holds a home at "/home/ann" on the same device.
    return std::any_of(usersOwnPlaces_.cbegin(), usersOwnPlaces_.cend(),
                       [&](const platform::FileSystemPlace &own) { return placeHolds(place, own); });
}

// For use after a rule changed. Clearing the time forces the next ensureLoaded to read the store,
// and until then folder verdicts are not used. advance waits for an act under way, so this must
// not be called from within such an act, which would wait for itself.
void WatchdogService::invalidateCache() {
    lastLoadedAt_.reset();
    inForce_->advance();
}

WatchdogCheckResult WatchdogService::check(const QString &path) {
    return checkNormalized(path, watchdog_matcher::normalizePath(watchdog_matcher::absolutePath(path)));
}

WatchdogCheckResult WatchdogService::check(const FileHandle &file) {
    return checkNormalized(file.path(), file.normalizedPath());
}

// Judges the name, then the real location, then the place, and keeps the first refusal. The
// original path goes along because links and mounts are read with its own spelling, while the
// rules are compared in normal form.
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
        // Skips a second pass when no link changed the path. A whitelist rule covering only the
        // link's name does not help here: /data/link may be released, yet if it leads into
        // /home/ann/.config/app the real path is refused.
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

WatchdogCheckResult WatchdogService::check(const FileHandle &file, const platform::OpenedFolder &folder,
                                           std::optional<platform::PathEntry::Kind> entry) {
    return checkInFolder(file, folder.realPath(), [&](const QString &name) {
        return entry ? *entry : file.entryKindIn(folder, name);
    });
}

// The entry is gone, so its kind is given as missing; asking the folder would find nothing or
// something newer.
WatchdogCheckResult WatchdogService::checkRemoved(const QString &removedPath, const QString &folderRealPath) {
    return checkInFolder(FileHandle(removedPath), folderRealPath,
                         [](const QString &) { return platform::PathEntry::Kind::missing; });
}

// Checks many files of one folder without resolving each path. It falls back to the check of the
// file's own path wherever the folder cannot answer for its files.
WatchdogCheckResult WatchdogService::checkInFolder(const FileHandle &file, const QString &folderRealPath,
                                                   const EntryKindReader &entryKind) {
    const QString &path = file.path();
    const qsizetype cut = path.lastIndexOf(path_rules::kSeparator);
    const QStringView parent = QStringView(path).left(std::max<qsizetype>(cut, 0));
    const QString uid = UserContext::instance().uid();
    if (!lastLoadedAt_) {
        return check(file);
    }
    // The reference points into folderVerdicts_ and stays valid until the next verdictOf call, so
    // nothing below may ask for another folder's verdict while it is in use.
    const FolderVerdict &verdict = verdictOf(parent, folderRealPath, uid);
    const QString name = path.mid(cut + 1);
    // A link is judged by where it leads, which only the check of its own path reads. Any other
    // entry, or none, lies where the folder's real path and its name say.
    if (!verdict.standsForFiles || entryKind(name) == platform::PathEntry::Kind::link) {
        return check(file);
    }
    const QString &normalized =
        verdict.plain ? file.normalizedPathIn(verdict.named.normalized, name) : file.normalizedPath();
    WatchdogCheckResult answer = decideInFolder(verdict.named, normalized, uid);
    if (answer.allowed && verdict.real.normalized != verdict.named.normalized) {
        const QString real = watchdog_matcher::normalizePath(path_rules::join(verdict.realPath, name));
        if (WatchdogCheckResult there = decideInFolder(verdict.real, real, uid); !there.allowed) {
            answer = std::move(there);
        }
    }
    // No mount lies inside the folder here, so its place decides for each file as well.
    if (answer.allowed && !verdict.place.allowed) {
        answer = verdict.place;
    }
    if (!answer.allowed) {
        recordIntercept(path, uid + u'\n' + normalized, answer);
    }
    return answer;
}

const WatchdogService::FolderVerdict &WatchdogService::verdictOf(QStringView folder, const QString &realPath,
                                                                 const QString &uid) {
    static constexpr qsizetype kMaxFolders = 64;
    const auto found = std::find_if(folderVerdicts_.begin(), folderVerdicts_.end(),
                                    [&](const FolderVerdict &verdict) { return verdict.folder == folder; });
    if (found == folderVerdicts_.end()) {
        if (folderVerdicts_.size() >= kMaxFolders) {
            folderVerdicts_.clear();
        }
        folderVerdicts_.append(newVerdict(folder.toString(), realPath, uid));
        return folderVerdicts_.last();
    }
    // Another real path, user or generation makes the entry outdated. The generation also guards
    // the reading's holds list, which is indexed like the rules it was made from.
    if (found->realPath != realPath || found->uid != uid || found->generation != generation_) {
        *found = newVerdict(folder.toString(), realPath, uid);
    }
    return *found;
}

WatchdogService::FolderVerdict WatchdogService::newVerdict(const QString &folder, const QString &realPath,
                                                           const QString &uid) {
    FolderVerdict verdict;
    verdict.folder = folder;
    verdict.realPath = realPath;
    verdict.uid = uid;
    verdict.generation = generation_;
    verdict.named = readingOf(watchdog_matcher::normalizePath(watchdog_matcher::absolutePath(folder)));
    verdict.plain = watchdog_matcher::isPlainFolder(folder);
    verdict.real = readingOf(watchdog_matcher::normalizePath(realPath));
    const std::optional<platform::FileSystemPlace> place = lowerCasePlace(mounts_.placeOf(realPath));
    verdict.place = decidePlace(realPath, uid);
    // One verdict can stand for the files only if nothing below the folder is treated differently.
    // With a rule on /srv/keep, the file /srv/a and the entry /srv/keep need different answers, so
    // /srv does not qualify. A mount inside could likewise put an entry on another device than the
    // folder.
    verdict.standsForFiles = !holdsNul(folder) && !watchdog_matcher::isRootPath(verdict.named.normalized) &&
                             !watchdog_matcher::isRootPath(verdict.real.normalized) &&
                             !mounts_.hasMountInside(realPath) &&
                             !targetBelow(verdict.named.normalized, std::nullopt, uid) &&
                             !targetBelow(verdict.real.normalized, place, uid);
    return verdict;
}

// Precomputes the part of each rule that depends on the folder alone. Disabled rules get an entry
// too, so the numbers match rules_; firstCovering filters them before it looks.
WatchdogService::FolderVerdict::Reading WatchdogService::readingOf(const QString &normalizedFolder) {
    FolderVerdict::Reading reading;
    reading.normalized = normalizedFolder;
    // What lies in the folder lies in a configuration folder when the folder is one or lies in one.
    reading.inAppData = watchdog_matcher::isInsideUserAppData(normalizedFolder + path_rules::kSeparator);
    reading.holds.reserve(rules_.size());
    for (qsizetype i = 0; i < rules_.size(); ++i) {
        const Rule &rule = std::as_const(rules_)[i];
        reading.holds.append(rule.watchdogType == WatchdogType::dir &&
                             watchdog_matcher::isInsideFolder(normalizedFolder, targets_[i].folder));
    }
    return reading;
}

// Looks for an enabled folder rule of either nature whose target lies strictly below the folder. A
// rule on the folder itself is no obstacle, because it covers the files in it alike.
bool WatchdogService::targetBelow(const QString &normalizedFolder,
                                  const std::optional<platform::FileSystemPlace> &place,
                                  const QString &uid) const {
    for (qsizetype i = 0; i < rules_.size(); ++i) {
        const Rule &rule = std::as_const(rules_)[i];
        if (!rule.isEnabled || rule.watchdogType != WatchdogType::dir || !visibleTo(rule, uid)) {
            continue;
        }
        const QString &target = targets_[i].folder;
        if (target != normalizedFolder && watchdog_matcher::isInsideFolder(target, normalizedFolder)) {
            return true;
        }
        if (place && std::any_of(placesOf(i).cbegin(), placesOf(i).cend(), [&](const auto &held) {
                return held != *place && placeHolds(*place, held);
            })) {
            return true;
        }
    }
    return false;
}

WatchdogCheckResult WatchdogService::decideInFolder(const FolderVerdict::Reading &folder,
                                                    const QString &normalized, const QString &uid) {
    return decideBy(
        normalized, uid, [&] { return folder.inAppData; },
        [&](qsizetype i) {
            const Rule &rule = std::as_const(rules_)[i];
            return rule.watchdogType == WatchdogType::dir
                       ? folder.holds[i]
                       : watchdog_matcher::matchesPrepared(rule, targets_[i], normalized, patterns_);
        });
}

WatchdogCheckResult WatchdogService::decide(const QString &normalized, const QString &uid) {
    return decideBy(
        normalized, uid, [&] { return watchdog_matcher::isInsideUserAppData(normalized); },
        [&](qsizetype i) {
            return watchdog_matcher::matchesPrepared(std::as_const(rules_)[i], targets_[i], normalized,
                                                     patterns_);
        });
}

// The order sets the precedence: the root is refused even to a whitelist rule, a whitelist rule
// overrides both the configuration folders and the blacklist, and the blacklist comes last. covers
// gets a rule's index, and both callables run only when their step is reached. With
// /home/ann/.config/app whitelisted, a file in it passes while its neighbour
// /home/ann/.config/other is refused.
template <typename InAppData, typename Covers>
WatchdogCheckResult WatchdogService::decideBy(const QString &normalized, const QString &uid,
                                              InAppData inAppData, Covers covers) {
    if (watchdog_matcher::isRootPath(normalized)) {
        return WatchdogCheckResult::blocked(QStringLiteral("根路径禁止操作"));
    }
    if (const Rule *rule = firstCovering(WatchdogNature::whitelist, uid, covers)) {
        AppLogger::debug(kTag, QStringLiteral("白名单放行: ") + rule->target.value_or(QString()) +
                                   QStringLiteral(" → ") + normalized);
        return WatchdogCheckResult::whitelistedResult(*rule);
    }
    if (inAppData()) {
        AppLogger::debug(kTag,
                         QStringLiteral("⚠️ AppData 目录受保护（可通过白名单覆盖）: ") +
                             normalized);
        return WatchdogCheckResult::blocked(QStringLiteral("AppData 目录受保护"));
    }
    if (const Rule *rule = firstCovering(WatchdogNature::blacklist, uid, covers)) {
        return WatchdogCheckResult::blocked(QStringLiteral("黑名单规则拦截: ") + describe(*rule), *rule);
    }
    return WatchdogCheckResult::allowedResult();
}

// Judges where the file lies in its file system, so a protected folder is recognised under the
// other name a bind mount gives it. Without a known place there is nothing to compare, and this
// step objects to nothing.
WatchdogCheckResult WatchdogService::decidePlace(const QString &realPath, const QString &uid) {
    const std::optional<platform::FileSystemPlace> place = lowerCasePlace(mounts_.placeOf(realPath));
    if (!place) {
        return WatchdogCheckResult::allowedResult();
    }
    const auto holds = [&](qsizetype i) {
        return std::any_of(placesOf(i).cbegin(), placesOf(i).cend(),
                           [&](const auto &held) { return placeHolds(held, *place); });
    };
    // Answers plain allowed, not whitelisted: callers use this answer only to refuse.
    if (firstCovering(WatchdogNature::whitelist, uid, holds)) {
        return WatchdogCheckResult::allowedResult();
    }
    if (const Rule *rule = firstCovering(WatchdogNature::blacklist, uid, holds)) {
        return WatchdogCheckResult::blocked(QStringLiteral("黑名单规则拦截: ") + describe(*rule), *rule);
    }
    return WatchdogCheckResult::allowedResult();
}

const QList<platform::FileSystemPlace> &WatchdogService::placesOf(qsizetype rule) const {
    static const QList<platform::FileSystemPlace> none;
    // placeTargets empties the list before filling it, so it can be shorter than rules_; a rule
    // beyond its end holds no place.
    return rule < targetPlaces_.size() ? std::as_const(targetPlaces_)[rule] : none;
}

// Returns the first match in the order of rules_. The cheap tests run before covers, which may
// match wildcards. The pointer leads into rules_ and must not be kept past the next load.
template <typename Covers>
const Rule *WatchdogService::firstCovering(WatchdogNature nature, const QString &uid, Covers covers) {
    for (qsizetype i = 0; i < rules_.size(); ++i) {
        const Rule &rule = std::as_const(rules_)[i];
        if (rule.isEnabled && rule.watchdogNature == nature && visibleTo(rule, uid) && covers(i)) {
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
    // Noted before the write runs, so further refusals of the path in the meantime queue nothing.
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
    // A failed write is only logged; the refusal was answered before and does not depend on it.
    try {
        Store &store = db_.store();
        store.write([&] { store.operationLogs().put(record); });
        AppLogger::debug(kTag, QStringLiteral("拦截日志已记录: ") + record.message.value_or(QString()));
    } catch (const std::exception &error) {
        AppLogger::debug(kTag, QStringLiteral("记录拦截日志失败: ") + errorText(error));
    }
}

} // namespace quillmarsh
