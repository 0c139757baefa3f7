/*
 * Unpacks an archive into a folder named after it, and undoes that from the logged record. The
 * tree is first unpacked into a hidden staging folder beside the target; finish() then renames
 * that folder into place or merges it into a folder already there. Small zips are unpacked in
 * memory, larger zips and other formats by the external tool. One Extraction travels through all
 * these steps and notes how far the run got, which tells failed() what to take back. The intent's
 * phase is moved on between the disk changes.
 */
#include "services/actions/unzip_handler_mixin.h"

#include "core/bounded_json.h"
#include "core/error_text.h"
#include "core/off_loop.h"
#include "data/repositories/intent_repository.h"
#include "platform/folder_listing.h"
#include "platform/no_replace_rename.h"
#include "platform/path_rules.h"
#include "platform/trash.h"
#include "platform/zip_reader.h"
#include "services/actions/action_debug.h"
#include "services/actions/action_error.h"
#include "services/actions/action_utils.h"
#include "services/actions/archive_helper.h"
#include "services/actions/extraction_merge.h"
#include "services/actions/permanent_delete.h"
#include "services/actions/protection_gate.h"
#include "services/actions/undo_intent.h"
#include "services/actions/zip_in_memory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

namespace quillmarsh {

namespace {

constexpr const char *kTag = "ActionExecutor";
// The most entries a folder may hold for an undo to delete it whole: 10 pass, 11 are refused.
// Taking items out of a merged folder is not bound by it.
constexpr int kMaxUndoItems = 10;

using Flag = McpExecutionConfirmations::Flag;

using extraction_merge::entryExists;
using extraction_merge::firstMissingAncestor;
using extraction_merge::isRealFolder;
using extraction_merge::Replaced;

// Puts replaced files back from the trash; answers the ones that could not be, as text.
QStringList restoreReplaced(const QList<Replaced> &replaced) {
    QStringList failed;
    for (const Replaced &item : replaced) {
        // The catch sits inside the loop, so one file that cannot be restored does not hold back
        // the rest. Its entry reads like "a.txt (error text)".
        try {
            platform::Trash::restore(item.inTrash);
        } catch (const std::exception &error) {
            failed << item.relative + QStringLiteral(" (") + errorText(error) + u')';
        }
    }
    return failed;
}

// The replaced files an undo data names, each only when it lies inside the folder and its trash
// item says it was deleted from there.
QList<Replaced> replacedIn(const nlohmann::json &meta, const QString &folder) {
    QList<Replaced> replaced;
    // value() throws on anything but a JSON object, so meta must be one; undoUnzip() tests that
    // before it comes this way.
    for (const auto &item : meta.value("replaced", nlohmann::json::array())) {
        if (!item.is_object() || !item.value("path", nlohmann::json()).is_string() ||
            !item.value("trash", nlohmann::json()).is_string()) {
            continue;
        }
        const Replaced entry{QString::fromStdString(item["path"].get<std::string>()),
                             QString::fromStdString(item["trash"].get<std::string>())};
        // For folder /out/a and path b/c.txt the trash item must report /out/a/b/c.txt. An entry
        // that fails is dropped without an error, and takeOutMerged() then treats its path as one
        // to keep.
        if (action_utils::isPathSafeForExtraction(entry.relative, folder) &&
            platform::Trash::originalPath(entry.inTrash) == path_rules::join(folder, entry.relative)) {
            replaced.append(entry);
        }
    }
    return replaced;
}

// Undo data of an extraction into a folder that was there and that put nothing into it.
bool placedNothing(const nlohmann::json &meta) {
    // A missing key counts as empty, but a key that holds something other than an array does not:
    // undo data of an unexpected shape must not pass for an extraction that placed nothing.
    const auto isEmptyList = [&](const char *key) {
        const auto found = meta.find(key);
        return found == meta.end() || (found->is_array() && found->empty());
    };
    // is_object() has to come first, because value() throws on other JSON types, such as the null
    // of absent undo data.
    return meta.is_object() && meta.value("folderExisted", false) && isEmptyList("created") &&
           isEmptyList("replaced");
}

} // namespace

// The state of one run, filled in as it goes. failed() reads it to see what there is to take back:
// an empty staging path means no staging folder to remove, an empty step list means no merge to
// roll back.
struct UnzipHandlerMixin::Extraction {
    QString archive;
    QString folder;
    QString staging;
    int64_t length = 0;
    // The first folder this run had to create on the way to the staging folder, if any.
    QString createdBase;
    // A merge into a folder that was there: its steps, when they started and what they did.
    bool folderExisted = false;
    QList<extraction_merge::Step> steps;
    QDateTime mergeStarted;
    extraction_merge::Applied applied;
    // The open intent of the extraction, closed by its record.
    std::optional<int64_t> intentId;

    // Names the hidden staging folder beside the target.
    void nameStaging() {
        // Staging gets the same parent as the target, so putting it in place is a rename within
        // one folder. createdBase must be worked out before createStaging(), after which no
        // ancestor is missing any more. For a target /out/x/y/a where only /out exists, it is
        // /out/x.
        const QString base = path_rules::parent(folder);
        createdBase = firstMissingAncestor(base);
        staging = action_utils::ownTemporaryPath(base, QStringLiteral("unzip"));
    }

    // Creates the staging folder (and the target's missing parents).
    void createStaging() const {
        if (!QDir().mkpath(staging)) {
            throw ActionError(QStringLiteral("Cannot create folder: ") + staging);
        }
    }

    // Removes what this run made: the staging folder and the parents it created (when empty).
    void cleanUp() const {
        // The path is empty before prepare() and again once the staging folder was renamed or
        // deleted; an empty path must not reach deleteForGood().
        if (!staging.isEmpty() && entryExists(staging)) {
            deleteForGood(staging);
        }
        extraction_merge::removeCreatedParents(folder, createdBase);
    }

    // A count of 3 gives "Skipped 3 existing files". Zero gives no message, which also keeps
    // finish() from writing a warning.
    std::optional<QString> message() const {
        if (applied.keptExisting == 0) {
            return std::nullopt;
        }
        return QStringLiteral("Skipped %1 existing files").arg(applied.keptExisting);
    }
};

UnzipHandlerMixin::UnzipHandlerMixin(ArchiveHelper &archiveHelper, Limits limits, ProtectionCheck allowed,
                                     IntentRepository *intents)
    : _archiveHelper(archiveHelper), limits_(limits), allowed_(std::move(allowed)), intents_(intents) {}

UnzipHandlerMixin::UnzipHandlerMixin(ArchiveHelper &archiveHelper, ProtectionCheck allowed,
                                     IntentRepository *intents)
    : UnzipHandlerMixin(archiveHelper, Limits{}, std::move(allowed), intents) {}

// Both extraction roads call this inside their try block and after the archive passed its checks.
// A refused archive therefore opens no intent and creates no folder, while an error in here still
// reaches failed().
void UnzipHandlerMixin::prepare(const StepRequest &request, Extraction &extraction) {
    // The intent names the staging folder before it exists: no run leaves one unnamed.
    extraction.nameStaging();
    if (!intents_) {
        extraction.createStaging();
        return;
    }
    FileIntent intent;
    intent.kind = QString::fromLatin1(FileIntent::kExtraction);
    intent.phase = QString::fromLatin1(FileIntent::kCopying);
    intent.sourcePath = extraction.archive;
    intent.targetPath = extraction.folder;
    intent.temporaryPath = extraction.staging;
    // Stays unset when the parent folder was already there and this run has no folder of its own
    // to name.
    if (!extraction.createdBase.isEmpty()) {
        intent.createdFolder = extraction.createdBase;
    }
    intent.uid = request.context.uid();
    intent.ruleName = request.rule.name;
    intent.ruleUuid = request.rule.uuid;
    intent.taskId = request.context.taskId();
    extraction.intentId = intents_->open(intent);
    extraction.createStaging();
}

UnzipHandlerMixin::~UnzipHandlerMixin() = default;

QCoro::Task<ActionResult> UnzipHandlerMixin::runStep(StepRequest request) {
    auto unzipping = handleUnzip(std::move(request));
    const QString extracted = co_await std::move(unzipping);
    co_return ActionResult::done(extracted);
}

QCoro::Task<UndoResult> UnzipHandlerMixin::undo(OperationLog record) {
    auto undoing = undoUnzip(std::move(record));
    co_return co_await std::move(undoing);
}

// Shared by plan() and handleUnzip(), so a preview names the folder the run will use.
// /in/photos.zip goes to /in/photos, or to /out/photos when customTarget is set and the
// destination is /out. customTarget without a destination falls back to the archive's own folder.
QString UnzipHandlerMixin::extractionFolder(const StepRequest &request) {
    const UnzipParams params = UnzipParams::read(request.params);
    const std::optional<QString> destination = stringOrNull(request.action.destination);
    const QString base = params.customTarget && destination ? *destination : path_rules::parent(request.path);
    return path_rules::join(base, path_rules::baseNameWithoutExtension(request.path));
}

// The folder is what the step writes, but the chain goes on with the archive unless deleteArchive
// takes it away. Whether the folder already exists is not looked at here; finish() finds that out
// during the run.
QCoro::Task<StepPlan> UnzipHandlerMixin::plan(StepRequest request) const {
    StepPlan plan = StepPlan::stays(request.path);
    plan.target = extractionFolder(request);
    if (UnzipParams::read(request.params).deleteArchive) {
        plan.resultPath.reset();
    }
    co_return plan;
}

QCoro::Task<QString> UnzipHandlerMixin::handleUnzip(StepRequest request) {
    const UnzipParams params = UnzipParams::read(request.params);
    // This and request live in the coroutine's frame and the tasks below take them by reference,
    // so each task has to be awaited before this one returns.
    Extraction extraction;
    extraction.archive = request.path;
    // mid(1) drops the leading dot, and lower case lets photos.ZIP take the same road as
    // photos.zip.
    const QString extension = path_rules::extension(request.path).mid(1).toLower();
    extraction.folder = extractionFolder(request);
    // Checked before either road starts, so a protected target is refused while the disk is still
    // unchanged.
    auto protection = requireUnprotected(allowed_, extraction.folder);
    co_await std::move(protection);

    if (extension == QLatin1String("zip")) {
        auto zipRoad = _handleUnzipZip(request, extraction);
        co_await std::move(zipRoad);
    } else if (ArchiveHelper::handlesExtension(extension)) {
        auto externalRoad = _handleUnzipExternal(request, extraction);
        co_await std::move(externalRoad);
    } else {
        throw ActionError(QStringLiteral("Unsupported compression format: ") + extension);
    }
    // Both roads throw on failure, so this point is reached only after finish() has logged a
    // success; a failed extraction keeps its archive.
    if (params.deleteArchive) {
        auto deletingArchive = deleteArchiveAfterUnzip(request, extraction.folder);
        co_await std::move(deletingArchive);
    }
    co_return request.path;
}

QCoro::Task<void> UnzipHandlerMixin::deleteArchiveAfterUnzip(const StepRequest &request,
                                                             const QString &folder) {
    // Asked outside the try block and after the extraction is complete: a refusal ends the step
    // with the archive untouched and the unpacked folder in place, and logs no record from here.
    request.context.mcpConfirmations().require(Flag::allowDestructive,
                                               QStringLiteral("deleting source after unzip"));
    OperationLog record = request.record(ActionType::unzip);
    record.targetPath = folder;
    try {
        const QString archive = request.path;
        auto archiveDeletion = runOffLoop([archive] { deleteForGood(archive); });
        co_await std::move(archiveDeletion);
        record.message = QStringLiteral("Deleted source archive after successful unzip");
        request.log(record);
    } catch (const std::exception &error) {
        // The unpacked files stay where they are. The step still fails, since it was asked to
        // delete the archive too.
        const QString text =
            QStringLiteral("Unzip completed but failed to delete source archive: ") + errorText(error);
        actionDebug(kTag, text);
        request.logFailed(record, text);
        throw ActionError(text);
    }
}

// Waits up to limits_.slotWait for an unzip slot. A normal return means the caller owns one and
// must give it back once with _releaseUnzipSlot(); a throw means it holds none.
QCoro::Task<void> UnzipHandlerMixin::_acquireUnzipSlot() {
    const auto joiningQueue = [this] {
        actionDebug(kTag, QStringLiteral("Unzip slots full (%1/%2), joining wait queue")
                              .arg(_unzipSlots.active())
                              .arg(_maxUnzipSlots));
    };
    auto acquiring = _unzipSlots.acquire(limits_.slotWait, joiningQueue);
    const bool acquired = co_await std::move(acquiring);
    if (!acquired) {
        actionDebug(kTag, QStringLiteral("Wait for unzip slot timed out (60s), slot holder may not have released "
                                         "properly"));
        throw ActionError(
            QStringLiteral("Wait for unzip slot timed out, please retry or check if other unzip tasks are stuck"));
    }
    actionDebug(kTag,
                QStringLiteral("Acquired unzip slot (active: %1/%2)").arg(_unzipSlots.active()).arg(_maxUnzipSlots));
}

void UnzipHandlerMixin::_releaseUnzipSlot() {
    _unzipSlots.release();
}

// Does nothing without a repository or before prepare() has opened the intent, so failed() may
// call it for a run that was refused early.
void UnzipHandlerMixin::setPhase(const Extraction &extraction, const char *phase, const QString &detail) {
    if (intents_ && extraction.intentId) {
        intents_->setPhase(*extraction.intentId, QString::fromLatin1(phase), detail);
    }
}

// Called from catch blocks, where C++ allows no co_await, so rollback and cleanup are done in
// place. An error during them goes to the debug log only, and the failure record below still
// carries the first error.
void UnzipHandlerMixin::failed(const StepRequest &request, Extraction &extraction,
                               const std::exception &error) {
    // A merge that began is taken back, and the intent says so before the staging folder goes: a
    // run cut short in between still has the intent that names what is left to settle.
    QString text = errorText(error);
    try {
        // The steps are set just before apply() starts, so a non-empty list means the target may
        // have been changed, in part or in full. After a failed unpacking, planning or rename the
        // list is empty.
        if (!extraction.steps.isEmpty()) {
            const QStringList notRestored = extraction_merge::rollBack(extraction.steps, extraction.staging,
                                                                       extraction.folder, extraction.mergeStarted);
            if (!notRestored.isEmpty()) {
                text += QStringLiteral("; not restored from the trash: ") + notRestored.join(QStringLiteral(", "));
            }
        }
        // Follows rollBack(), which still needs the staging folder that cleanUp() deletes. When
        // rollBack() throws, both lines are skipped, and the staging folder and the intent's
        // earlier phase stay as they were.
        setPhase(extraction, FileIntent::kRolledBack, QString());
        extraction.cleanUp();
    } catch (const std::exception &cleanupError) {
        actionDebug(kTag, QStringLiteral("Failed to clean failed unzip directory: %1, error: %2")
                              .arg(extraction.staging, errorText(cleanupError)));
    }
    OperationLog record = request.record(ActionType::unzip);
    record.targetPath = extraction.folder;
    record.intentId = extraction.intentId;
    request.logFailed(record, text, QStringLiteral("Unzip file failed"));
}

// Moves the unpacked tree into place and hands over the success record. A missing folder is
// the staging folder renamed; an existing one gets the planned steps, stored in the intent first.
QCoro::Task<void> UnzipHandlerMixin::finish(const StepRequest &request, Extraction &extraction) {
    const QString staging = extraction.staging;
    const QString folder = extraction.folder;
    extraction.folderExisted = extraction_merge::entryExists(folder);
    if (!extraction.folderExisted) {
        // Stored ahead of the rename, so a run cut short around it leaves an intent that says
        // which change was under way.
        setPhase(extraction, FileIntent::kRenaming, QString());
        auto placing = runOffLoop([staging, folder] { platform::NoReplaceRename::rename(staging, folder); });
        co_await std::move(placing);
        // The staging folder has become the target. Clearing the path tells cleanUp() that there
        // is nothing left to delete, should a later line throw.
        extraction.staging.clear();
    } else {
        auto merging = merge(request, extraction);
        co_await std::move(merging);
    }
    OperationLog record = request.record(ActionType::unzip);
    record.targetPath = extraction.folder;
    // Notes whether the folder was there before. undoUnzip() chooses by that between taking single
    // items out and deleting the whole folder.
    record.undoMeta = extraction_merge::undoMeta(extraction.folderExisted, extraction.applied);
    record.intentId = extraction.intentId;
    record.message = extraction.message();
    if (record.message) {
        actionWarning(kTag, *record.message + QStringLiteral(" in ") + extraction.folder);
    }
    request.log(record);
}

QCoro::Task<void> UnzipHandlerMixin::merge(const StepRequest &request, Extraction &extraction) {
    const QString staging = extraction.staging;
    const QString folder = extraction.folder;
    // Something holds the name but is no real folder, for example a plain file called photos. It
    // is refused before any step is planned, so there is nothing to roll back.
    if (!extraction_merge::isRealFolder(folder)) {
        throw ActionError(
            QStringLiteral("Cannot extract into %1: something other than a folder has that name").arg(folder));
    }
    const bool allowOverwrite = request.context.mcpConfirmations().allow_overwrite;
    auto planning = runOffLoop(
        [staging, folder, allowOverwrite] { return extraction_merge::plan(staging, folder, allowOverwrite); });
    const extraction_merge::Plan plan = co_await std::move(planning);
    // Taken before the first step, so that the time given to rollBack() lies ahead of each change
    // this merge makes.
    extraction.mergeStarted = QDateTime::currentDateTime();
    setPhase(extraction, FileIntent::kMerging, extraction_merge::stepsToText(plan.steps));
    // Has to be set before apply() is awaited: if that throws halfway, applied is never filled in,
    // and failed() has only these steps to roll back from.
    extraction.steps = plan.steps;
    auto applying = runOffLoop([plan, staging, folder] { return extraction_merge::apply(plan, staging, folder); });
    extraction.applied = co_await std::move(applying);
    // Existing files are kept at two points, some already by the plan and some while it is
    // applied. With 2 from the plan and 1 from apply() the message says "Skipped 3 existing
    // files".
    extraction.applied.keptExisting += plan.keptExisting;
    const extraction_merge::Outcome outcome{
        extraction_merge::undoMeta(true, extraction.applied), extraction.message()};
    // The undo data and the message go into the intent before the staging folder is deleted, so a
    // run cut short during the deletion already has them stored.
    setPhase(extraction, FileIntent::kMerged, extraction_merge::outcomeToText(outcome));
    auto removing = runOffLoop([staging] { deleteForGood(staging); });
    co_await std::move(removing);
    extraction.staging.clear();
}

QCoro::Task<void> UnzipHandlerMixin::_handleUnzipZip(const StepRequest &request, Extraction &extraction) {
    extraction.length = QFileInfo(extraction.archive).size();
    auto acquiring = _acquireUnzipSlot();
    co_await std::move(acquiring);
    // Declared after the wait, so a wait that timed out releases nothing. From here the destructor
    // gives the slot back on return and on throw alike. A large zip thus keeps its slot while the
    // external tool works; archives that handleUnzip() sends straight to the external road take
    // none.
    struct SlotRelease {
        UnzipHandlerMixin *owner;
        ~SlotRelease() { owner->_releaseUnzipSlot(); }
    } release{this};

    // The size of the archive file decides, not that of its contents. A file of exactly
    // inMemoryBytes is still unpacked in memory; one byte more sends it to the external tool.
    if (extraction.length <= limits_.inMemoryBytes) {
        auto inMemoryRoad = extractZipInMemory(request, extraction);
        co_await std::move(inMemoryRoad);
        co_return;
    }
    const QString sizeText = action_utils::formatFileSize(extraction.length);
    const QString limitText = action_utils::formatFileSize(limits_.inMemoryBytes);
    actionDebug(kTag,
                QStringLiteral("ZIP file too large (%1), exceeds safe memory threshold (%2), forced external "
                               "tool usage")
                    .arg(sizeText, limitText));
    // The external road checks for a zip bomb before its own try block, so a large zip refused
    // there is first logged by the catch below.
    try {
        auto externalRoad = _handleUnzipExternal(request, extraction);
        co_await std::move(externalRoad);
    } catch (const std::exception &error) {
        const ActionError combined(
            QStringLiteral("Unzip failed: file too large (%1) and external tool also failed.\n"
                           "Current in-memory mode limit is %2 to prevent app crash.\n"
                           "Please reduce file size or contact support.\nOriginal error: %3")
                .arg(sizeText, limitText, errorText(error)));
        actionDebug(kTag, QStringLiteral("Unzip failed, cleaning target directory: ") + extraction.folder);
        failed(request, extraction, combined);
        throw combined;
    }
}

QCoro::Task<void> UnzipHandlerMixin::extractZipInMemory(const StepRequest &request, Extraction &extraction) {
    actionDebug(kTag, QStringLiteral("Using in-memory extraction mode (%1)")
                          .arg(action_utils::formatFileSize(extraction.length)));
    try {
        const QString archive = extraction.archive;
        const int64_t length = extraction.length;
        auto readingAndJudging = runOffLoop([archive, length] { return readCheckedZip(archive, length); });
        // Read and judged before anything is created.
        std::shared_ptr<platform::ZipReader> reader = co_await std::move(readingAndJudging);
        prepare(request, extraction);
        const QString staging = extraction.staging;
        // The reader that passed the check is the one unpacked. The lambda shares its ownership,
        // which keeps it alive for as long as the work runs.
        auto unpacking = runOffLoop([reader, staging, length] { return unpackZip(*reader, staging, length); });
        const int skipped = co_await std::move(unpacking);
        // Entries with unsafe paths are left out without failing the step. Their number goes to
        // this warning only; the record's message counts existing files that were kept.
        if (skipped > 0) {
            actionWarning(kTag, QStringLiteral("Unzip complete, skipped %1 unsafe file paths").arg(skipped));
        }
        auto finishing = finish(request, extraction);
        co_await std::move(finishing);
    } catch (const std::exception &error) {
        actionDebug(kTag, QStringLiteral("Unzip failed, cleaning target directory: ") + extraction.folder);
        failed(request, extraction, error);
        // A bare throw passes the original exception on with its own type, which the chain may
        // need to tell a denied policy from other errors.
        throw;
    }
}

QCoro::Task<void> UnzipHandlerMixin::_handleUnzipExternal(const StepRequest &request,
                                                          Extraction &extraction) {
    extraction.length = QFileInfo(extraction.archive).size();
    auto bombCheck = _archiveHelper.detectZipBomb(extraction.archive);
    const ZipBombVerdict verdict = co_await std::move(bombCheck);
    if (!verdict.safe) {
        // One flag covers both limits, so the size is looked at first: an archive over the size
        // limit gets that message even when its ratio is too high as well.
        if (verdict.uncompressedSize > ArchiveHelper::kMaxUncompressedBytes) {
            throw ActionError(ArchiveHelper::sizeLimitMessage(verdict.uncompressedSize));
        }
        // An infinite ratio is spelled out, a finite one gets one decimal: 1234.56 is reported as
        // "compression ratio 1234.6:1".
        const QString ratio =
            std::isinf(verdict.ratio) ? QStringLiteral("Infinity") : QString::number(verdict.ratio, 'f', 1);
        throw ActionError(QStringLiteral("Zip bomb detected: compression ratio %1:1").arg(ratio));
    }
    actionDebug(kTag, QStringLiteral("RAR/7z unzip safety check passed: uncompressedSize=") +
                          action_utils::formatFileSize(verdict.uncompressedSize));
    try {
        prepare(request, extraction);
        auto extracting = _archiveHelper.extract(extraction.archive, extraction.staging);
        // extract() tells of a failure by answering false. Turning that into an exception sends it
        // to the same catch as a thrown error, so the staging folder is removed either way.
        if (!co_await std::move(extracting)) {
            throw ActionError(
                QStringLiteral("External tool does not support this format or extraction failed"));
        }
        auto finishing = finish(request, extraction);
        co_await std::move(finishing);
    } catch (const std::exception &error) {
        actionDebug(kTag, QStringLiteral("RAR/7z unzip failed: ") + errorText(error));
        failed(request, extraction, error);
        throw;
    }
}

QCoro::Task<UndoResult> UnzipHandlerMixin::undoUnzip(OperationLog record) {
    const QString folder = record.targetPath.value_or(QString());
    if (folder.isEmpty()) {
        co_return UndoResult::failed(QStringLiteral("Unzip target path is empty"));
    }
    const nlohmann::json meta = parseStoredJson(record.undoMeta.value_or(QString()).toStdString());
    // Comes before the folder checks: when nothing was placed, the undo succeeds even if the
    // folder has since been renamed or removed.
    if (placedNothing(meta)) {
        co_return UndoResult::succeeded(QStringLiteral("Nothing to undo: the extraction placed no item in ") +
                                        folder);
    }
    if (!isRealFolder(folder)) {
        co_return UndoResult::failed(QStringLiteral("Unzip folder does not exist: ") + folder);
    }
    // For the source /in/photos.zip the target has to end in "photos". A record whose two paths do
    // not belong together is refused before anything is deleted.
    if (!folder.endsWith(path_rules::baseNameWithoutExtension(record.sourcePath))) {
        co_return UndoResult::failed(QStringLiteral(
            "Target path does not match source filename, deletion refused to prevent accidental data loss"));
    }
    // Only undo data that says the folder existed leads here. A record without such data goes on
    // to the deletion of the whole folder, which the item limit guards.
    if (meta.is_object() && meta.value("folderExisted", false)) {
        // The folder was there before: take out only what the extraction put in.
        UndoIntent intent(intents_, record, FileIntent::kUndoExtraction, folder, QString(), QString(),
                          record.undoMeta);
        auto takingOut = runOffLoop([folder, meta] { return takeOutMerged(folder, meta); });
        std::optional<QStringList> notRestored;
        try {
            notRestored = co_await std::move(takingOut);
        } catch (const std::exception &error) {
            // Closed by hand before the rethrow, as otherwise the intent would stay stored after
            // the undo has ended.
            intent.close(UndoResult::failed(errorText(error)));
            throw;
        }
        // The created items are gone by now, yet one file that could not be restored makes the
        // whole undo a failure, and closing it that way does not mark the record undone.
        if (!notRestored->isEmpty()) {
            co_return intent.close(UndoResult::failed(
                QStringLiteral("Undo unzip could not restore from the trash: ") + notRestored->join(QStringLiteral(", "))));
        }
        actionDebug(kTag, QStringLiteral("Undo unzip: removed extracted items from ") + folder);
        co_return intent.close(UndoResult::succeeded(removedItemsMessage(folder)));
    }
    // A folder that cannot be counted is not deleted: the listing error ends the undo.
    const qsizetype count = platform::listFolder(folder).size();
    if (count > kMaxUndoItems) {
        co_return UndoResult::failed(
            QStringLiteral(
                "Target directory has too many items (%1), deletion refused to prevent accidental data loss")
                .arg(count));
    }
    // The folder leaves its name in one rename and only then goes, so no run leaves half of it.
    const QString doomed = action_utils::ownTemporaryPath(path_rules::parent(folder), QStringLiteral("undo"));
    // The temporary name is stored before the folder takes it, so a run cut short after the rename
    // leaves an intent that says where the folder went.
    UndoIntent intent(intents_, record, FileIntent::kUndoExtraction, folder, QString(), doomed);
    auto folderDeletion = runOffLoop([folder, doomed] {
        platform::NoReplaceRename::rename(folder, doomed);
        try {
            deleteForGood(doomed);
        } catch (...) {
            // What could not go keeps the folder's name.
            platform::NoReplaceRename::rename(doomed, folder);
            // Reached only when the rename back worked; if that throws, its error leaves the
            // lambda in place of the first one.
            throw;
        }
    });
    try {
        co_await std::move(folderDeletion);
    } catch (const std::exception &error) {
        intent.close(UndoResult::failed(errorText(error)));
        throw;
    }
    actionDebug(kTag, QStringLiteral("Undo unzip: deleted folder ") + folder);
    co_return intent.close(UndoResult::succeeded(deletedFolderMessage(folder)));
}

// Deletes what the extraction created and only then restores the replaced files. The other way
// round, a path named in both lists would lose the file just restored. meta must be a JSON object.
QStringList UnzipHandlerMixin::takeOutMerged(const QString &folder, const nlohmann::json &meta) {
    const QList<Replaced> replaced = replacedIn(meta, folder);
    QSet<QString> restorable;
    for (const Replaced &item : replaced) {
        restorable.insert(item.relative);
    }
    // A replaced file whose trash item is gone is back already (or lost): what is there stays.
    QSet<QString> keep;
    // Say a.txt and b.txt were replaced, all of a.txt, b.txt and c.txt are listed as created, and
    // only a.txt is still in the trash. Then b.txt is kept, a.txt and c.txt are deleted, and a.txt
    // is restored.
    for (const auto &item : meta.value("replaced", nlohmann::json::array())) {
        if (item.is_object() && item.value("path", nlohmann::json()).is_string()) {
            const QString relative = QString::fromStdString(item["path"].get<std::string>());
            if (!restorable.contains(relative)) {
                keep.insert(relative);
            }
        }
    }
    for (const auto &item : meta.value("created", nlohmann::json::array())) {
        if (!item.is_string()) {
            continue;
        }
        const QString relative = QString::fromStdString(item.get<std::string>());
        const QString path = path_rules::join(folder, relative);
        // The paths come from stored text, so one that leads out of the folder is passed over, as
        // is an item that is already gone.
        if (action_utils::isPathSafeForExtraction(relative, folder) && !keep.contains(relative) && entryExists(path)) {
            deleteForGood(path);
        }
    }
    return restoreReplaced(replaced);
}

QString UnzipHandlerMixin::removedItemsMessage(const QString &folder) {
    return QStringLiteral("Removed extracted items from folder: ") + path_rules::baseName(folder);
}

QString UnzipHandlerMixin::deletedFolderMessage(const QString &folder) {
    return QStringLiteral("Deleted unzip folder: ") + path_rules::baseName(folder);
}

} // namespace quillmarsh
