#pragma once

#include "data/models/operation_log.h"
#include "data/models/rule.h"
#include "data/services/database_service.h"
#include "platform/date_time.h"
#include "platform/mount_changes.h"
#include "platform/mount_table.h"
#include "platform/opened_folder.h"
#include "services/protection/protection_stamp.h"
#include "services/protection/watchdog_matcher.h"
#include "services/protection/wildcard_cache.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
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
    // Changes whenever ensureLoaded() loads the rules or finds the mounts changed: answers given
    // under one value would be given again while it stays.
    uint64_t generation() const { return generation_; }
    // The stamp in force: it takes generation()'s value at each load and leaves it as soon as the
    // cache is invalidated, so an answer given under generation() stands while the two agree. Read
    // on any thread.
    std::shared_ptr<const ProtectionStamp> stampInForce() const { return inForce_; }
    // Answers from memory only; never throws and never waits.
    WatchdogCheckResult check(const QString &path);
    // The same for a file whose normal form is made already.
    WatchdogCheckResult check(const FileHandle &file);
    // The same for a file listed in an opened folder: the folder's part of the answer (the folder
    // rules, the fixed protections, the mounts) is decided once, on where the opened folder really
    // is, and stands for its files while no enabled rule's target and no mount lies below the
    // folder; file rules still read each file's name. The path may name nothing yet (a target). A
    // file that is a link, and every file of a folder that does not qualify, is checked on its own
    // as above. The kind of the file's entry is read through the folder unless the caller just did.
    WatchdogCheckResult check(const FileHandle &file, const platform::OpenedFolder &folder,
                              std::optional<platform::PathEntry::Kind> entry = std::nullopt);
    // The same for a path whose entry the folder watcher saw go, in the folder that really is at
    // folderRealPath now: judged as a name that leads nowhere. The name itself is not looked up
    // (whatever takes it next is reported and checked on its own).
    WatchdogCheckResult checkRemoved(const QString &removedPath, const QString &folderRealPath);
    // The next ensureLoaded() reloads; until then no answer given before stands (stampInForce).
    void invalidateCache();

    const QList<Rule> &rules() const { return rules_; }
    const WildcardCache &patternCache() const { return patterns_; }

private:
    // How the folder rules and the fixed protections read the files of one folder.
    struct FolderVerdict {
        // The folder as its files' paths name it, where it was opened, for whom and against which
        // load of the rules and mounts the verdict was made.
        QString folder;
        QString realPath;
        QString uid;
        uint64_t generation = 0;
        bool standsForFiles = false;
        // Whether the folder is plain (watchdog_matcher::isPlainFolder), so that a file's normal
        // form is the folder's and the name's joined.
        bool plain = false;
        // By one name of the folder: whether the fixed protection of configuration folders and
        // each of rules_ (a folder rule) hold its files.
        struct Reading {
            QString normalized;
            bool inAppData = false;
            QList<bool> holds;
        };
        Reading named;
        Reading real;
        // The answer by the folder's place in its file system.
        WatchdogCheckResult place;
    };

    WatchdogCheckResult checkNormalized(const QString &path, const QString &normalizedPath);
    // The kind of the entry under a name of the folder, read only when the folder's verdict can
    // stand for it.
    using EntryKindReader = std::function<platform::PathEntry::Kind(const QString &name)>;
    // check() for a file of the folder that really is at folderRealPath, by the folder's verdict.
    WatchdogCheckResult checkInFolder(const FileHandle &file, const QString &folderRealPath,
                                      const EntryKindReader &entryKind);
    WatchdogCheckResult decide(const QString &normalizedPath, const QString &uid);
    // decide() for a file of the folder, its name and its path in normal form.
    WatchdogCheckResult decideInFolder(const FolderVerdict::Reading &folder, const QString &normalizedPath,
                                       const QString &uid);
    // Root, whitelist, configuration folders, blacklist, in this order; covers(i) tells whether
    // rule i covers the path and inAppData() whether it lies in a configuration folder.
    template <typename InAppData, typename Covers>
    WatchdogCheckResult decideBy(const QString &normalizedPath, const QString &uid, InAppData inAppData,
                                 Covers covers);
    template <typename Covers>
    const Rule *firstCovering(WatchdogNature nature, const QString &uid, Covers covers);
    // The folder's verdict, made anew when the folder was opened elsewhere, or the user, the rules
    // or the mounts changed since.
    const FolderVerdict &verdictOf(QStringView folder, const QString &realPath, const QString &uid);
    FolderVerdict newVerdict(const QString &folder, const QString &realPath, const QString &uid);
    FolderVerdict::Reading readingOf(const QString &normalizedFolder);
    // Whether an enabled rule's target lies strictly below the folder, by name or by place.
    bool targetBelow(const QString &normalizedFolder, const std::optional<platform::FileSystemPlace> &place,
                     const QString &uid) const;
    // The folder rules judged by where the real path lies inside its file system.
    WatchdogCheckResult decidePlace(const QString &realPath, const QString &uid);
    // Reads the mounts again when they may have changed and, when they or the rules changed, where
    // each folder rule's target lies.
    void placeTargets(bool rulesChanged);
    // Where a folder rule's folder lies in its file system and, for a blacklist, what is mounted
    // inside the folder (lower case): the places whose content the rule holds under any name.
    QList<platform::FileSystemPlace> placesHeldBy(const Rule &rule) const;
    // Where the user's home and the program's data folder lie in their file systems (lower case).
    QList<platform::FileSystemPlace> placesOfUsersOwnFolders() const;
    // Whether a place holds the user's home or the program's data folder.
    bool holdsUsersOwnFolder(const platform::FileSystemPlace &place) const;
    // The places held by rules_[rule]; none before they were taken.
    const QList<platform::FileSystemPlace> &placesOf(qsizetype rule) const;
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
    // The mounts and, for each of rules_, the places it holds (placesHeldBy), taken again at each
    // ensureLoaded() after a change of the mounts: a folder reached through a bind mount is the
    // folder it shows.
    platform::MountChanges mountChanges_;
    platform::MountTable mounts_;
    QList<QList<platform::FileSystemPlace>> targetPlaces_;
    // placesOfUsersOwnFolders(), taken with targetPlaces_.
    QList<platform::FileSystemPlace> usersOwnPlaces_;
    // Counts the loads of rules_ and changes of mounts_, which void a folder's verdict.
    uint64_t generation_ = 0;
    std::shared_ptr<ProtectionStamp> inForce_ = std::make_shared<ProtectionStamp>();
    // The verdicts of the folders met lately: a scan meets its source folder and a few
    // destinations at a time.
    QList<FolderVerdict> folderVerdicts_;
    WildcardCache patterns_;
    QHash<QString, DateTime> lastInterceptAt_;
};

} // namespace quillmarsh
