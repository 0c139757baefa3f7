/*
 * Tells whether a file is in use, by a mark that FolderNames looks for or by a record lock, and
 * can read its status in the same visit. isLocked opens the file only when there is no mark.
 */
#include "platform/file_lock_probe.h"

#include "platform/folder_names.h"
#include "platform/linux/foreign_record_lock.h"
#include "platform/linux/statx_facts.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quillmarsh::platform {

namespace {

std::optional<FileFacts> factsOfDescriptor(int fd) {
    struct statx info {};
    // AT_EMPTY_PATH describes the open descriptor, so the facts belong to the probed file even if
    // its name has since passed to another.
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, kFileFactsMask, &info) != 0) {
        return std::nullopt;
    }
    return factsOfStatx(info);
}

} // namespace

bool FileLockProbe::isLocked(const QString &path) {
    return FolderNames::markExists(path) || probe(path, false).recordLocked;
}

OpenedFileProbe FileLockProbe::probe(const QString &path, bool readStatus) {
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const int fd = native.isEmpty() ? -1 : ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // The empty path is tested first, because no open was tried and errno says nothing about
        // it.
        const bool missing = native.isEmpty() || errno == ENOENT || errno == ENOTDIR;
        // A file that cannot be opened for reading still has a status; it holds no lock we can see.
        return {readStatus && !missing ? readFileFacts(path) : std::nullopt, false};
    }
    OpenedFileProbe answer;
    if (readStatus) {
        answer.facts = factsOfDescriptor(fd);
    }
    answer.recordLocked = hasForeignRecordLock(fd);
    ::close(fd);
    return answer;
}

} // namespace quillmarsh::platform
