/*
 * Answers questions about one path and keeps what it has learned. The state sits behind a shared
 * pointer, so const methods can fill it in: the status and the normalized path are obtained on
 * first need and then reused. The stored facts have two layers, the outer telling whether a status
 * was obtained and the inner whether it found the file.
 */
#include "services/conditions/file_handle.h"

#include "platform/file_lock_probe.h"
#include "platform/folder_names.h"
#include "platform/opened_folder.h"
#include "platform/path_rules.h"
#include "services/conditions/condition_error.h"
#include "services/protection/watchdog_matcher.h"

#include <QStringBuilder>

#include <utility>

namespace quillmarsh {

FileHandle::FileHandle(QString path, std::shared_ptr<platform::FolderNames> folderNames)
    : state_(std::make_shared<State>(State{std::move(path), std::move(folderNames), std::nullopt, false, std::nullopt})) {}

FileHandle FileHandle::listed(QString path, std::shared_ptr<platform::FolderNames> folderNames) {
    FileHandle file(std::move(path), std::move(folderNames));
    file.state_->listed = true;
    return file;
}

// A failed lookup is remembered too, so a file that appears later stays missing for this handle.
const std::optional<platform::FileFacts> &FileHandle::status() const {
    if (!state_->facts) {
        state_->facts = platform::readFileFacts(state_->path);
    }
    return *state_->facts;
}

bool FileHandle::isRecordLocked() const {
    platform::OpenedFileProbe probe = platform::FileLockProbe::probe(state_->path, !state_->facts);
    if (!state_->facts) {
        state_->facts = std::move(probe.facts);
    }
    return probe.recordLocked;
}

platform::PathEntry::Kind FileHandle::entryKindIn(const platform::OpenedFolder &folder, const QString &name) const {
    platform::OpenedFolder::EntryStatus status = folder.statusOf(name);
    // Stored only when facts came back; otherwise a later status() still makes its own query.
    if (!state_->facts && status.facts) {
        state_->facts = std::move(status.facts);
    }
    return status.entry.kind;
}

std::optional<platform::PathEntry::Kind> FileHandle::knownKind() const {
    if (state_->listed && !state_->facts) {
        return platform::PathEntry::Kind::other;
    }
    return std::nullopt;
}

// A listed file is taken to exist without a query until facts are stored; from then on the stored
// status decides.
bool FileHandle::exists() const {
    if (state_->listed && !state_->facts) {
        return true;
    }
    return status().has_value();
}

const platform::FileFacts &FileHandle::facts() const {
    const auto &facts = status();
    if (!facts) {
        throw ConditionError(QStringLiteral("File not found: ") + state_->path);
    }
    return *facts;
}

// The folder must be the normalized parent of this very path, since nothing here checks it. The
// first result is kept, so the arguments of later calls have no effect.
const QString &FileHandle::normalizedPathIn(const QString &plainFolderNormalized, const QString &name) const {
    if (!state_->normalized && watchdog_matcher::isPlainName(name)) {
        state_->normalized = plainFolderNormalized % path_rules::kSeparator % path_rules::normalizeIgnoringCase(name);
    }
    return normalizedPath();
}

const QString &FileHandle::normalizedPath() const {
    if (!state_->normalized) {
        state_->normalized = watchdog_matcher::normalizePath(watchdog_matcher::absolutePath(state_->path));
    }
    return *state_->normalized;
}

} // namespace quillmarsh
