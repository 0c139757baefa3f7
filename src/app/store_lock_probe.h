#pragma once

#include <QString>

namespace quillmarsh {

// Throws StoreBusyError at once, without waiting, while another connection holds the write lock
// of the database file; a file not made yet is free. The start asks this before it opens the
// services, whose first write would otherwise wait for the lock on the window's thread.
void checkStoreLockFree(const QString &databaseFile);

} // namespace quillmarsh
