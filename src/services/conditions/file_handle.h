#pragma once

#include "platform/file_facts.h"
#include "platform/file_identity.h"

#include <QString>

#include <memory>
#include <optional>

namespace quillmarsh {

namespace platform {
class FolderNames;
class OpenedFolder;
}

// One file as the engine met it. Its status is read once, at the first question, and its
// normal form for path comparisons made once; every copy of the handle shares both, so the
// conditions of all the rules of one event and the steps of the chain that follows cost one
// status query per file. Within a scan the handle also carries the scan's folder names, for the
// office lock-file look-up.
class FileHandle {
public:
    explicit FileHandle(QString path, std::shared_ptr<platform::FolderNames> folderNames = nullptr);
    // A file a scan's listing just found as a regular file: whether it is there is known without a
    // status query, which waits until something reads the status itself.
    static FileHandle listed(QString path, std::shared_ptr<platform::FolderNames> folderNames);

    const QString &path() const { return state_->path; }
    // Whether the file is there: its listing answers until its status is read.
    bool exists() const;
    // Throws ConditionError when the file is not there.
    const platform::FileFacts &facts() const;
    // The status as read; absent when no regular file is there.
    const std::optional<platform::FileFacts> &status() const;
    // Whether another process holds a record lock on the file, asked anew on each call on one open
    // of it; a status not read yet is read on the same descriptor and kept.
    bool isRecordLocked() const;
    // What the file's name (its last part) holds inside the folder it was opened as, a link there
    // not followed, read anew; a regular file's status is kept when none was read yet, so the
    // status and lock probe that follow read none.
    platform::PathEntry::Kind entryKindIn(const platform::OpenedFolder &folder, const QString &name) const;
    // What the name holds when that is known without a query: a listed regular file whose status
    // was not read yet (as exists() answers).
    std::optional<platform::PathEntry::Kind> knownKind() const;
    // The path as the protection check compares it (watchdog_matcher::normalizePath of the
    // absolute path): absolute, lexically normal, lower-cased.
    const QString &normalizedPath() const;
    // The same, made from the normal form of the folder the file lies in when that folder is
    // plain (watchdog_matcher::isPlainFolder): the folder's and the name's (the path's last part)
    // joined, unless the name is not plain.
    const QString &normalizedPathIn(const QString &plainFolderNormalized, const QString &name) const;
    // The names of the scanned folders, read once per folder for the whole scan; nullptr outside
    // a scan.
    platform::FolderNames *folderNames() const { return state_->folderNames.get(); }

private:
    struct State {
        QString path;
        std::shared_ptr<platform::FolderNames> folderNames;
        std::optional<std::optional<platform::FileFacts>> facts;
        bool listed = false;
        std::optional<QString> normalized;
    };

    std::shared_ptr<State> state_;
};

} // namespace quillmarsh
