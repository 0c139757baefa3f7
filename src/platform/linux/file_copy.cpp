/*
 * Copies a file with its mode and times and returns only after the copy has been flushed to disk.
 * copyFlushed creates the target, copyInto fills it, and the helpers hand error numbers up instead
 * of throwing, so that one place removes a partial target. The flush covers the file but not
 * necessarily its entry in the folder; for the name to survive a crash as well, flushFolder has to
 * follow on the target's folder.
 */
#include "platform/file_copy.h"

#include "platform/file_system_error.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmarsh::platform {

namespace {

// Closes a descriptor when the copy leaves, by any road.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    // A copy would close the same descriptor a second time.
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Gives up ownership, so the destructor does not close a number that may already belong to
    // another file.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Both answer 0 or the error number of the call that failed.
int copyContent(int in, int out) {
    // One mebibyte on the stack, which the calling thread must have room for.
    std::array<char, 1 << 20> buffer{};
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got == 0) {
            return 0;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // write may take less than it was offered: after 600 of 1000 bytes the next call offers
        // the remaining 400. An interrupted call counts as 0 bytes and is repeated.
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(out, buffer.data() + written, static_cast<size_t>(got - written));
            if (put < 0 && errno != EINTR) {
                return errno;
            }
            written += std::max<ssize_t>(put, 0);
        }
    }
}

int copyInto(const QString &from, int out) {
    Descriptor in(::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (in.get() < 0 || ::fstat(in.get(), &info) != 0) {
        return errno;
    }
    // A folder can be opened for reading, so it has to be refused here.
    if (S_ISDIR(info.st_mode)) {
        return EISDIR;
    }
    if (const int error = copyContent(in.get(), out)) {
        return error;
    }
    // Set after the content, since writing would move the modification time again. Setting the
    // mode explicitly also makes it independent of the umask.
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::fchmod(out, info.st_mode & 07777) != 0 || ::futimens(out, times) != 0) {
        return errno;
    }
    return 0;
}

FileSystemError copyError(const QString &from, const QString &to, int error) {
    return FileSystemError::fromErrno(QStringLiteral("Cannot copy %1 to %2").arg(from, to), error);
}

} // namespace

void FileCopy::copyFlushed(const QString &from, const QString &to) {
    const QByteArray name = QFile::encodeName(to);
    // O_EXCL refuses an existing target, and that failure leaves before the clean-up below, so a
    // file that was already there is not deleted. Mode 0600 keeps the content private until the
    // source's mode is applied.
    Descriptor out(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0) {
        throw copyError(from, to, errno);
    }
    int error = copyInto(from, out.get());
    if (error == 0 && ::fsync(out.get()) != 0) {
        error = errno;
    }
    // Some file systems report a failed write only at close, so its result counts, but an earlier
    // error is kept as the cause.
    if (::close(out.release()) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(name.constData());
        throw copyError(from, to, error);
    }
}

void FileCopy::flushFolder(const QString &folder) {
    // A folder can only be opened for reading, which is enough for fsync.
    Descriptor handle(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.get() < 0 || ::fsync(handle.get()) != 0) {
        throw FileSystemError::fromErrno(QStringLiteral("Cannot flush folder ") + folder, errno);
    }
}

} // namespace quillmarsh::platform
