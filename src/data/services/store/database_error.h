#pragma once

#include "core/error_text.h"

#include <string>

namespace quillmarsh {

// Failures of the local store: the engine's errors, a wipe that could not remove the old files, and
// saves that would replace a record they may not touch.
class DatabaseError : public PlainMessageError {
public:
    using PlainMessageError::PlainMessageError;
    explicit DatabaseError(const std::string &message) : PlainMessageError(QString::fromStdString(message)) {}
};

// The store's lock is held by another connection (another program, or a thread of ours) for
// longer than this one waits for it. Nothing was written; the same write may succeed later.
class StoreBusyError : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

} // namespace quillmarsh
