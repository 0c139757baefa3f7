#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

namespace quillmarsh::test {

// A write lock over a whole file, as another program holds it while it edits the file: taken on
// an open file description of its own, so the program's probe sees it as foreign. Let go when
// this goes.
class HeldLock {
public:
    explicit HeldLock(const QString &path) : fd_(::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC)) {
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
    }
    ~HeldLock() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;

    bool held() const { return held_; }

private:
    int fd_;
    bool held_ = false;
};

} // namespace quillmarsh::test
