/*
 * Answers questions about processes, mainly whether a process number belongs to another running
 * copy of this program. The executables are compared because a remembered number may since have
 * passed to an unrelated process.
 */
#include "platform/process_identity.h"

#include <QFile>
#include <QString>

#include <climits>
#include <optional>
#include <unistd.h>

namespace quillmarsh::platform {

namespace {

// The executable a process runs, from its /proc entry; nothing when it cannot be read.
std::optional<QByteArray> executableOf(const QByteArray &procEntry) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink((procEntry + "/exe").constData(), target, sizeof(target));
    // readlink cuts a long target without an error and adds no terminator, so a completely filled
    // buffer is treated as unreadable.
    if (length <= 0 || static_cast<size_t>(length) >= sizeof(target)) {
        return std::nullopt;
    }
    return QByteArray(target, static_cast<qsizetype>(length));
}

} // namespace

qint64 currentProcessId() {
    return static_cast<qint64>(::getpid());
}

bool runsAsSuperuser() {
    return ::geteuid() == 0;
}

bool isOtherInstanceOfThisProgram(qint64 pid) {
    if (pid <= 0 || pid == currentProcessId()) {
        return false;
    }
    const std::optional<QByteArray> theirs = executableOf("/proc/" + QByteArray::number(pid));
    const std::optional<QByteArray> ours = executableOf("/proc/self");
    // If either executable cannot be read, the answer is false.
    return theirs && ours && *theirs == *ours;
}

} // namespace quillmarsh::platform
