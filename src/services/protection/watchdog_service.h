#pragma once

#include "data/models/operation_log.h"
#include "data/models/rule.h"
#include "data/services/database_service.h"
#include "platform/date_time.h"
#include "platform/mount_changes.h"
#include "platform/mount_table.h"
#include "services/protection/watchdog_matcher.h"
#include "services/protection/wildcard_cache.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace quillmarsh {

// The answer of the protection check for one path.
struct WatchdogCheckResult {
    bool allowed = true;
    bool whitelisted = false;
    std::optional<QString> reason;
    std::optional<Rule> rule;

    static WatchdogCheckResult blocked(const QString &reason, std::optional<Rule> rule = std::nullopt);
    // Allowed because the given whitelist rule matched.
    static WatchdogCheckResult whitelistedResult(const Rule &rule);
    // The one shared plain "allowed" answer.
    static const WatchdogCheckResult &allowedResult();

    QString toString() const;

    friend bool operator==(const WatchdogCheckResult &, const WatchdogCheckResult &) = default;
};

// Decides whether the program may operate on a path: root and the users' configuration folders
// are fixed protections, the protection rules of the current user and of the system come from
// the store and are cached. Every blocked answer leaves an intercept record in the run log.
class FileHandle;

class WatchdogService : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<DateTime()>;

    static constexpr int64_t kRuleCacheSeconds = 300;
    // A path that keeps getting blocked is recorded once per this many seconds.
    static constexpr int64_t kInterceptQuietSeconds = 60;

    // The protection check the composition root built.
    static WatchdogService &instance();

    // The composition root builds the program's check; tests build their own over their store.
    explicit WatchdogService(DatabaseService &db, Clock clock = &DateTime::now, QObject *parent = nullptr);

    // Reloads the rules when they were never loaded, were invalidated, are 300 s old or belong to
    // another user than the current one. Never throws.
    QCoro::Task<void> ensureLoaded();
    // Answers from memory only; never throws and never waits.
    WatchdogCheckResult check(const QString &path);
    // The same for a file whose normal form is made already.
    WatchdogCheckResult check(const FileHandle &file);
    // The next ensureLoaded() reloads.
    void invalidateCache();

    const QList<Rule> &rules() const { return rules_; }
    const WildcardCache &patternCache() const { return patterns_; }

private:
    WatchdogCheckResult checkNormalized(const QString &path, const QString &normalizedPath);
    WatchdogCheckResult decide(const QString &normalizedPath, const QString &uid);
    // The folder rules judged by where the real path lies inside its file system.
    WatchdogCheckResult decidePlace(const QString &realPath, const QString &uid);
    const Rule *firstHolding(WatchdogNature nature, const platform::FileSystemPlace &place,
                             const QString &uid);
    // Reads the mounts again when they may have changed and, when they or the rules changed, where
    // each folder rule's target lies.
    void placeTargets(bool rulesChanged);
    const Rule *firstMatching(WatchdogNature nature, const QString &normalizedPath, const QString &uid);
    void recordIntercept(const QString &path, const QString &throttleKey, const WatchdogCheckResult &answer);
    bool interceptRecentlyRecorded(const QString &throttleKey, const DateTime &now);
    void writeIntercept(OperationLog record);

    DatabaseService &db_;
    Clock clock_;
    QList<Rule> rules_;
    // The targets of rules_, read once per load.
    QList<watchdog_matcher::PreparedTarget> targets_;
    std::optional<DateTime> lastLoadedAt_;
    // Whose rules rules_ are: a rule of another user never decides for the current one.
    QString loadedUid_;
    // The mounts and, for each of rules_, its folder's place in its file system (lower case), taken
    // again at each ensureLoaded() after a change of the mounts: a folder reached through a bind
    // mount is the folder it shows.
    platform::MountChanges mountChanges_;
    platform::MountTable mounts_;
    QList<std::optional<platform::FileSystemPlace>> targetPlaces_;
    WildcardCache patterns_;
    QHash<QString, DateTime> lastInterceptAt_;
};

} // namespace quillmarsh
