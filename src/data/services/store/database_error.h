#pragma once

#include "core/error_text.h"

#include <exception>
#include <string>

namespace quillmarsh {

// Failures of the local store: the engine's errors, a wipe that could not remove the old files, and
// saves that would replace a record they may not touch.
class DatabaseError : public PlainMessageError {
public:
    using PlainMessageError::PlainMessageError;
    explicit DatabaseError(const std::string &message) : PlainMessageError(QString::fromStdString(message)) {}
    // An error of the engine, with its result code.
    DatabaseError(const std::string &message, int resultCode)
        : PlainMessageError(QString::fromStdString(message)), resultCode_(resultCode) {}

    // Whether the engine found no room for what it had to write: the disk holding the store is full.
    bool isDiskFull() const;

private:
    int resultCode_ = 0;
};

// Whether the error is a store's write that found its disk full.
bool isStoreDiskFull(const std::exception_ptr &error);

// The store's lock is held by another connection (another program, or a thread of ours) for
// longer than this one waits for it. Nothing was written; the same write may succeed later.
class StoreBusyError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

} // namespace quillmarsh
