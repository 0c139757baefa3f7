#pragma once

#include <QString>

#include <stdexcept>

namespace quillmarsh::platform {

// A file-system call that failed; carries the operating system's error number so that callers
// can tell "other volume" (EXDEV) or "name taken" (EEXIST) from real failures.
class FileSystemError : public std::runtime_error {
public:
    FileSystemError(const QString &message, int errorNumber);
    int errorNumber() const { return errorNumber_; }

    // "<what>: <system text>" for the current errno-style code.
    static FileSystemError fromErrno(const QString &what, int errorNumber);

private:
    int errorNumber_;
};

} // namespace quillmarsh::platform
