#pragma once

#include "core/async_semaphore.h"
#include "services/actions/file_utilities.h"
#include "services/actions/step_handler_group.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <cstdint>

namespace quillmarsh {

class ArchiveHelper;
class IntentRepository;

// The unzip step and its undo. Zip archives up to the in-memory limit are read whole and
// unpacked in memory (zip_in_memory.h); larger zips and rar, 7z, tar, gz and bz2 archives go to 7-Zip. Either
// road unpacks into a fresh hidden folder beside the target and moves the result into place at the end, so a
// failure never touches a folder that was there before, and an existing file is only replaced under
// allow_overwrite: it goes to the trash, and the undo puts it back. With an intent repository the unfinished
// folder, and the steps of a merge into a folder that was there, are named by an intent until the
// extraction's record, so the recovery pass can take back a merge cut short; an undo stores its
// intent too.
class UnzipHandlerMixin : public StepHandlerGroup {
public:
    struct Limits {
        int64_t inMemoryBytes = 209715200; // 200 MiB
        std::chrono::milliseconds slotWait{60000};
    };
    static constexpr int _maxUnzipSlots = 2;

    explicit UnzipHandlerMixin(ArchiveHelper &archiveHelper, Limits limits,
                               ProtectionCheck allowed = watchdogAllows, IntentRepository *intents = nullptr);
    explicit UnzipHandlerMixin(ArchiveHelper &archiveHelper, ProtectionCheck allowed = watchdogAllows,
                               IntentRepository *intents = nullptr);
    ~UnzipHandlerMixin() override;

    QList<ActionType> stepTypes() const override { return {ActionType::unzip}; }
    QCoro::Task<ActionResult> runStep(StepRequest request) override;
    // Writes the extraction folder; the chain goes on with the archive unless the step deletes it.
    QCoro::Task<StepPlan> plan(StepRequest request) const override;
    QList<ActionType> undoTypes() const override { return {ActionType::unzip}; }
    QCoro::Task<UndoResult> undo(OperationLog record) override;

    // Answers the archive's path: the chain goes on with the archive, not the folder.
    QCoro::Task<QString> handleUnzip(StepRequest request);
    QCoro::Task<UndoResult> undoUnzip(OperationLog record);

    // Takes out what a merge into folder put in, as its record's undo data names it, and puts the
    // files it replaced back from the trash. Runs again over an undo cut short: a replaced file
    // whose trash item is gone is left as it is. Answers the files not restored, as text.
    static QStringList takeOutMerged(const QString &folder, const nlohmann::json &meta);
    // The messages of a successful undo: items taken out of a folder that was there, or the
    // extraction's own folder deleted.
    static QString removedItemsMessage(const QString &folder);
    static QString deletedFolderMessage(const QString &folder);

    // At most two zip extractions at once; a third waits its turn, at most slotWait.
    QCoro::Task<void> _acquireUnzipSlot();
    void _releaseUnzipSlot();
    int activeUnzipSlots() const { return _unzipSlots.active(); }

private:
    struct Extraction;

    // The folder the archive unpacks into: named after the archive, in its own folder or in the
    // action's destination when the target mode is custom.
    static QString extractionFolder(const StepRequest &request);

    // Creates the staging folder and stores the extraction's intent.
    void prepare(const StepRequest &request, Extraction &extraction);
    QCoro::Task<void> _handleUnzipZip(const StepRequest &request, Extraction &extraction);
    QCoro::Task<void> _handleUnzipExternal(const StepRequest &request, Extraction &extraction);
    QCoro::Task<void> extractZipInMemory(const StepRequest &request, Extraction &extraction);
    QCoro::Task<void> finish(const StepRequest &request, Extraction &extraction);
    // Merges the unpacked tree into the folder that was there (extraction_merge.h).
    QCoro::Task<void> merge(const StepRequest &request, Extraction &extraction);
    // Stores how far the extraction got, with what the recovery pass needs of that phase.
    void setPhase(const Extraction &extraction, const char *phase, const QString &detail);
    void failed(const StepRequest &request, Extraction &extraction, const std::exception &error);
    QCoro::Task<void> deleteArchiveAfterUnzip(const StepRequest &request, const QString &folder);

    ArchiveHelper &_archiveHelper;
    Limits limits_;
    ProtectionCheck allowed_;
    IntentRepository *intents_;
    AsyncSemaphore _unzipSlots{_maxUnzipSlots};
};

} // namespace quillmarsh
