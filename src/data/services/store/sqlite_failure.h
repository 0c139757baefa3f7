#pragma once

#include <string>

struct sqlite3;

namespace quillmarsh {

// Throws the store's error for a failed SQLite call: StoreBusyError, naming the store's file, when
// the lock was busy; DatabaseError with SQLite's code and text otherwise. `what` says what failed.
[[noreturn]] void throwSqliteFailure(sqlite3 *db, int rc, const std::string &message, const std::string &what);

} // namespace quillmarsh
