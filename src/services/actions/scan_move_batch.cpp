#include "services/actions/scan_move_batch.h"

#include "core/app_logger.h"
#include "core/bounded_json.h"
#include "core/error_text.h"
#include "data/repositories/intent_repository.h"
#include "data/services/store/store.h"
#include "platform/file_facts.h"
#include "platform/file_identity.h"
#include "platform/file_removal.h"
#include "platform/path_rules.h"
#include "services/actions/action_executor.h"
#include "services/actions/intent_recovery.h"
#include "services/protection/protection_stamp.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <utility>

namespace quillmarsh {

namespace {

const QString kTag = QStringLiteral("ScanMoveBatch");

QStringView parentOf(QStringView path) {
    return path.left(std::max<qsizetype>(path.lastIndexOf(u'/'), 0));
}

struct Identity {
    uint64_t device = 0;
    uint64_t inode = 0;
};

// The JSON object {"device":...,"inode":...}, written directly: one is made for every move.
QString identityText(const BatchedMove &move) {
    char text[64];
    const int length = std::snprintf(text, sizeof text, "{\"device\":%" PRIu64 ",\"inode\":%" PRIu64 "}",
                                     move.device, move.inode);
    return QString::fromLatin1(text, length);
}

std::optional<Identity> identityOf(const FileIntent &intent) {
    const nlohmann::json detail = parseStoredJson(intent.detail.value_or(QString()).toStdString());
    if (!detail.is_object() || !detail.contains("device") || !detail.contains("inode") ||
        !detail["device"].is_number_unsigned() || !detail["inode"].is_number_unsigned()) {
        return std::nullopt;
    }
    return Identity{detail["device"].get<uint64_t>(), detail["inode"].get<uint64_t>()};
}

bool isTheFile(const QString &path, const std::optional<Identity> &identity) {
    return identity && platform::FileIdentity::isFile(path, identity->device, identity->inode);
}

// The file system stamps with a clock that may lag the program's by a few milliseconds.
constexpr int64_t kStampSlackMicros = 1000000;

// The empty file a rename without the no-replace flag makes at the target before renaming onto
// it: made after the intent, and still empty.
void removePlaceholder(const FileIntent &intent) {
    const std::optional<platform::FileFacts> target = platform::readFileFacts(intent.targetPath);
    if (target && target->size == 0 && intent.createdAt.microsTo(target->changed) >= -kStampSlackMicros) {
        platform::removeFile(intent.targetPath);
    }
}

// One rename of a batch, as the renaming thread makes it: names inside the two opened folders.
struct FolderRename {
    QString name;
    std::shared_ptr<const platform::OpenedFolder> destination;
    QString newName;
};

bool renameOne(const platform::OpenedFolder &source, const FolderRename &rename) {
    try {
        source.renameTo(rename.name, *rename.destination, rename.newName);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// The protection stamp the moves were judged under, as the renaming thread reads it.
struct JudgedUnder {
    std::shared_ptr<const ProtectionStamp> inForce;
    uint64_t stamp = 0;

    // Makes the act unless a protection rule changed since; false, with nothing done, when one did.
    template <typename Act>
    bool actWhileStanding(Act act) const {
        if (!inForce) {
            act();
            return true;
        }
        return inForce->actUnder(stamp, act);
    }
};

QList<bool> renameAll(const std::shared_ptr<const platform::OpenedFolder> &source,
                      const std::vector<FolderRename> &renames, const JudgedUnder &judged) {
    QList<bool> made(static_cast<qsizetype>(renames.size()), false);
    for (size_t i = 0; i < renames.size(); ++i) {
        const FolderRename &rename = renames[i];
        // A file another program holds locked is not renamed: it goes its own road, which
        // finds the lock as the chain does.
        if (source->holdsRecordLock(rename.name)) {
            continue;
        }
        // Once a protection rule changed since the moves were judged, the rest go their own road,
        // which judges each again under the rules in force.
        if (!judged.actWhileStanding([&] { made[qsizetype(i)] = renameOne(*source, rename); })) {
            break;
        }
    }
    return made;
}

void noteJournalFailed(const QString &error) {
    AppLogger::debug(kTag, QStringLiteral("Batch journal failed, moving file by file: ") + error);
}

} // namespace

struct ScanMoveBatch::JournalWork {
    QList<FileIntent> opening;
    QList<OperationLog> settling;
    BatchJournal::Alongside alongside;
};

struct ScanMoveBatch::RenameWork {
    std::shared_ptr<const platform::OpenedFolder> source;
    std::vector<FolderRename> renames;
    JudgedUnder judged;
};

ScanMoveBatch::ScanMoveBatch(ActionExecutor &executor, IntentRepository &intents)
    : executor_(executor), intents_(intents) {
    journaller_.setMaxThreadCount(1);
    renamer_.setMaxThreadCount(1);
    collector_.setInterval(kCollectEvery);
    collector_.callOnTimeout([this] { collectFinished(); });
    // A clear of the user's data awaits the batches under way and stores their records first, so
    // none lands after it.
    writerKey_ = intents_.store().addBackgroundWriter([this] { return journalsForClear(); });
}

ScanMoveBatch::~ScanMoveBatch() {
    intents_.store().removeBackgroundWriter(writerKey_);
    // A journal that ends hands its renames to the renaming thread: the journals are waited for
    // first, then the renames, whatever road led here.
    journaller_.waitForDone();
    renamer_.waitForDone();
}

bool ScanMoveBatch::isDue(QStringView folder) const {
    return !gathered_.isEmpty() &&
           (gathered_.size() >= kMaxMoves || folder != folder_ || age_.elapsed() >= kMaxAge.count());
}

const platform::OpenedFolder *ScanMoveBatch::enterFolder(QStringView folder) {
    if (folder != folder_ || !source_) {
        folder_ = folder.toString();
        std::optional<platform::OpenedFolder> opened = platform::OpenedFolder::open(folder_);
        source_ = opened ? std::make_shared<const platform::OpenedFolder>(std::move(*opened)) : nullptr;
    }
    return source_.get();
}

const platform::OpenedFolder *ScanMoveBatch::destination(const QString &folder) {
    auto found = destinations_.find(folder);
    if (found == destinations_.end()) {
        std::optional<platform::OpenedFolder> opened = platform::OpenedFolder::open(folder);
        if (!opened) {
            return nullptr;
        }
        found = destinations_.emplace(folder, std::make_shared<const platform::OpenedFolder>(std::move(*opened))).first;
    }
    return found->second.get();
}

bool ScanMoveBatch::add(BatchedMove move) {
    const QString destination = path_rules::parent(move.record.targetPath.value_or(QString()));
    if (!source_ || parentOf(move.record.sourcePath) != folder_) {
        return false;
    }
    if (!this->destination(destination)) {
        return false;
    }
    if (gathered_.isEmpty()) {
        age_.start();
        batchDestinations_.clear();
        judgedUnder_ = stampNow();
    }
    batchDestinations_.insert(destination);
    gathered_.append(std::move(move));
    return true;
}

void ScanMoveBatch::handBackAll(Run &run) {
    for (const BatchedMove &move : std::as_const(gathered_)) {
        run.handedBack.append(move.record.sourcePath);
    }
    gathered_.clear();
}

bool ScanMoveBatch::isUnderWay() const {
    return std::any_of(inFlight_.begin(), inFlight_.end(), [](const InFlight &batch) { return !batch.done.isFinished(); });
}

bool ScanMoveBatch::judgementsStand() const {
    return !stampInForce_ || stampInForce_->value() == judgedUnder_;
}

bool ScanMoveBatch::isAllowedFolder(const QString &folder) const {
    return allowedUnder_ == stampNow() && allowedFolders_.contains(folder);
}

void ScanMoveBatch::noteAllowedFolder(const QString &folder) {
    if (const uint64_t stamp = stampNow(); stamp != allowedUnder_) {
        allowedFolders_.clear();
        allowedUnder_ = stamp;
    }
    allowedFolders_.insert(folder);
}

bool ScanMoveBatch::foldersUnchanged() {
    bool unchanged = source_ && source_->isReachedBy(folder_);
    if (!unchanged) {
        source_.reset();
    }
    for (const QString &destination : std::as_const(batchDestinations_)) {
        if (!destinations_.at(destination)->isReachedBy(destination)) {
            destinations_.erase(destination);
            unchanged = false;
        }
    }
    return unchanged;
}

FileIntent ScanMoveBatch::intentOf(const BatchedMove &move) {
    FileIntent intent;
    intent.kind = QString::fromLatin1(FileIntent::kMove);
    intent.phase = QString::fromLatin1(FileIntent::kRenaming);
    intent.sourcePath = move.record.sourcePath;
    intent.targetPath = move.record.targetPath.value_or(QString());
    intent.uid = move.record.uid;
    intent.ruleName = move.record.ruleName;
    intent.ruleUuid = move.record.ruleUuid;
    intent.message = move.record.message;
    intent.taskId = move.record.taskId;
    intent.detail = identityText(move);
    return intent;
}

QCoro::Task<ScanMoveBatch::Run> ScanMoveBatch::run() {
    if (gathered_.isEmpty()) {
        co_return co_await finish();
    }
    while (inFlight_.size() >= kMaxInFlight) {
        co_await oldestDone();
    }
    collectDone();
    Run run = std::exchange(collected_, {});
    if (!judgementsStand() || !foldersUnchanged()) {
        // Each file is checked again on its own road.
        handBackAll(run);
        co_return run;
    }
    try {
        handOver();
    } catch (const std::exception &error) {
        // Nothing was handed over: the records wait for the next journal, the moves go file by file.
        handBackAll(run);
        noteJournalFailed(errorText(error));
    }
    co_return run;
}

Store &ScanMoveBatch::journalStore() {
    if (!journalStore_) {
        journalStore_ = intents_.store().anotherConnection();
    }
    return *journalStore_;
}

void ScanMoveBatch::handOver(QList<BatchedMove> &moves) {
    // Opened before anything is taken out of the batch, so a failure leaves it as it was.
    Store &store = journalStore();
    JournalWork journal;
    RenameWork renames{source_, {}, {stampInForce_, judgedUnder_}};
    renames.renames.reserve(static_cast<size_t>(moves.size()));
    journal.opening.reserve(moves.size());
    for (const BatchedMove &move : std::as_const(moves)) {
        const QString target = move.record.targetPath.value_or(QString());
        renames.renames.push_back({path_rules::baseName(move.record.sourcePath),
                                   destinations_.at(path_rules::parent(target)), path_rules::baseName(target)});
        journal.opening.append(intentOf(move));
    }
    journal.settling = std::exchange(renamed_, {});
    if (companion_) {
        journal.alongside = companion_(journal.opening, journal.settling);
    }
    inFlight_.push_back({std::exchange(moves, {}), journalThenRename(store, std::move(journal), std::move(renames))});
    if (!collector_.isActive()) {
        collector_.start();
    }
}

ScanMoveBatch::Run ScanMoveBatch::collect() {
    collectFinished();
    return std::exchange(collected_, {});
}

void ScanMoveBatch::collectFinished() {
    collectDone();
    // The records wait for the journal of the moves being gathered while those are due soon.
    const bool gatheringDueSoon = !gathered_.isEmpty() && age_.elapsed() < kMaxAge.count();
    if (!renamed_.isEmpty() && inFlight_.empty() && !gatheringDueSoon) {
        handOverRecordsAlone();
    }
    if (inFlight_.empty() && renamed_.isEmpty()) {
        collector_.stop();
    }
}

void ScanMoveBatch::handOverRecordsAlone() {
    try {
        QList<BatchedMove> recordsAlone;
        handOver(recordsAlone);
    } catch (const std::exception &error) {
        // The records wait for the next journal.
        noteJournalFailed(errorText(error));
    }
}

QList<QFuture<void>> ScanMoveBatch::journalsForClear() {
    collectDone();
    if (!renamed_.isEmpty()) {
        handOverRecordsAlone();
    }
    QList<QFuture<void>> underWay;
    for (const InFlight &batch : inFlight_) {
        underWay.append(QFuture<void>(batch.done));
    }
    return underWay;
}

QFuture<ScanMoveBatch::Journalled> ScanMoveBatch::journalThenRename(Store &store, JournalWork journal,
                                                                    RenameWork renames) {
    auto write = [&store, journal = std::move(journal)]() mutable {
        Journalled done;
        try {
            BatchJournal(store).write(journal.opening, journal.settling, journal.alongside);
        } catch (...) {
            done.failure = std::current_exception();
            // Stored again by a later journal, under ids of their own then.
            for (OperationLog &record : journal.settling) {
                record.id = kAutoAssignId;
            }
        }
        done.opened = std::move(journal.opening);
        done.stored = std::move(journal.settling);
        return done;
    };
    auto rename = [renames = std::move(renames)](Journalled done) {
        // Only once the intents are on the disk.
        if (!done.failure) {
            done.made = renameAll(renames.source, renames.renames, renames.judged);
        }
        return done;
    };
    return QtConcurrent::run(&journaller_, std::move(write)).then(&renamer_, std::move(rename));
}

QCoro::Task<> ScanMoveBatch::oldestDone() {
    // Awaited through a copy: the batch stays in flight until it is collected.
    const QFuture<void> oldest(inFlight_.front().done);
    co_await oldest;
    collectDone();
}

QCoro::Task<> ScanMoveBatch::everyBatchDone() {
    while (!inFlight_.empty()) {
        co_await oldestDone();
    }
}

void ScanMoveBatch::collectDone() {
    while (!inFlight_.empty() && inFlight_.front().done.isFinished()) {
        collectOldestRenames();
    }
}

void ScanMoveBatch::collectOldestRenames() {
    Run &run = collected_;
    InFlight inFlight = std::move(inFlight_.front());
    inFlight_.pop_front();
    // Read, not taken: taking it would reset the state that a clear's copy of the future awaits.
    Journalled done = inFlight.done.result();
    if (done.failure) {
        // Nothing was stored: the records wait for the next journal, the moves go file by file.
        renamed_ = std::move(done.stored) + renamed_;
        lastJournalFailure_ = done.failure;
        for (const BatchedMove &move : std::as_const(inFlight.moves)) {
            run.handedBack.append(move.record.sourcePath);
        }
        noteJournalFailed(errorText(done.failure));
        return;
    }
    for (const OperationLog &record : std::as_const(done.stored)) {
        run.settled.append({record.sourcePath, record.id});
    }
    for (qsizetype i = 0; i < inFlight.moves.size(); ++i) {
        OperationLog &record = inFlight.moves[i].record;
        if (!done.made[i]) {
            intents_.closeWithNextWrite(done.opened[i].id);
            run.handedBack.append(record.sourcePath);
            continue;
        }
        executor_.recordFingerprint(record.targetPath.value_or(QString()));
        record.intentId = done.opened[i].id;
        renamed_.append(std::move(record));
    }
}

QCoro::Task<ScanMoveBatch::Run> ScanMoveBatch::finish() {
    co_await everyBatchDone();
    std::exception_ptr refused;
    if (!renamed_.isEmpty()) {
        try {
            // Records alone: nothing waits for the disk.
            QList<BatchedMove> recordsAlone;
            handOver(recordsAlone);
            co_await everyBatchDone();
        } catch (...) {
            refused = std::current_exception();
        }
    }
    Run run = std::exchange(collected_, {});
    if (!renamed_.isEmpty()) {
        // The last journal could not be written. What was collected stands: the moves handed back
        // still take their own road.
        run.unstored = refused ? refused : lastJournalFailure_;
        if (auto *logger = AppLogger::instance()) {
            logger->warn(kTag, QStringLiteral("Records of moved files wait for the store: ") + errorText(run.unstored));
        }
        settleWhenWritable();
    }
    co_return run;
}

void ScanMoveBatch::settleWhenWritable() {
    QList<int64_t> ids;
    for (const OperationLog &record : std::exchange(renamed_, {})) {
        ids.append(record.intentId.value_or(0));
    }
    if (!ids.isEmpty()) {
        Store &store = intents_.store();
        store.lateWrites().add([&store, ids] { IntentRecovery(store).settleLeftOpen(ids); });
    }
}

bool ScanMoveBatch::isBatchedRename(const FileIntent &intent) {
    return intent.kind == QLatin1String(FileIntent::kMove) && intent.phase == QLatin1String(FileIntent::kRenaming) &&
           intent.logId == 0;
}

ScanMoveBatch::Recovery ScanMoveBatch::settle(const FileIntent &intent) {
    const std::optional<Identity> identity = identityOf(intent);
    const bool atTarget = isTheFile(intent.targetPath, identity);
    const bool atSource = isTheFile(intent.sourcePath, identity);
    if (atTarget) {
        if (atSource) {
            platform::removeFile(intent.sourcePath);
        }
        return Recovery::recorded;
    }
    removePlaceholder(intent);
    return atSource ? Recovery::notMoved : Recovery::neitherFound;
}

} // namespace quillmarsh
