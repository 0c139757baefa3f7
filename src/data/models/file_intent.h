#pragma once

#include "data/models/record_identity.h"
#include "platform/date_time.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmarsh {

// A file operation that is more than one atomic rename, stored before it changes anything and
// removed in the transaction that records its outcome. One still open at start was cut short;
// the recovery pass settles it from what is on disk.
struct FileIntent {
    // What the operation is.
    static constexpr const char *kMove = "move";
    static constexpr const char *kCopy = "copy";
    static constexpr const char *kUndoMove = "undoMove";
    static constexpr const char *kUndoCopy = "undoCopy";
    static constexpr const char *kUndoCompress = "undoCompress";
    static constexpr const char *kUndoExtraction = "undoExtraction";
    static constexpr const char *kExtraction = "extraction";
    static constexpr const char *kCompress = "compress";
    // How far it got: the copy is being written under the temporary name, or it carries the
    // target's name (the source may still be there); a move on one volume is one rename that
    // may or may not have happened.
    static constexpr const char *kCopying = "copying";
    static constexpr const char *kPlaced = "placed";
    static constexpr const char *kRenaming = "renaming";
    // An extraction into a folder that exists: its steps are stored and being applied, all of
    // them are applied, or a failed run took them back.
    static constexpr const char *kMerging = "merging";
    static constexpr const char *kMerged = "merged";
    static constexpr const char *kRolledBack = "rolledBack";

    int64_t id = kAutoAssignId;
    QString kind;
    QString phase;
    // Where the file comes from and where it goes; an undo goes from the record's target back
    // to its source, an extraction from the archive into its folder, a compression from the
    // file or folder into the archive's wanted name.
    QString sourcePath;
    QString targetPath;
    // The program's own name the data is written under before it takes the target's name.
    QString temporaryPath;
    // The first folder the operation made on the way to its target, which the recovery pass
    // removes again (with those below it, each only while empty) when the operation did not finish.
    std::optional<QString> createdFolder;
    // What the record of a finished operation carries.
    std::optional<QString> uid;
    QString ruleName;
    QString ruleUuid;
    std::optional<QString> message;
    // The execution task whose step this is (OperationLog::taskId).
    std::optional<QString> taskId;
    // What the recovery pass needs of the phase: the steps of a merge, or the undo data and
    // message of its record (extraction_merge.h).
    std::optional<QString> detail;
    // The record an undo reverses, or the record a rename on one volume stored ahead of itself.
    int64_t logId = 0;
    DateTime createdAt;

    static FileIntent readBackDefaults() { return FileIntent{}; }

    friend bool operator==(const FileIntent &, const FileIntent &) = default;
};

} // namespace quillmarsh
