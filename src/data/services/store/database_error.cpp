/*
 * Tells a full disk apart from other failures, for store errors and caught exceptions alike.
 */
#include "data/services/store/database_error.h"

#include <sqlite3.h>

namespace quillmarsh {

bool DatabaseError::isDiskFull() const {
    // Extended result codes keep their primary code in the low byte.
    return (resultCode_ & 0xff) == SQLITE_FULL;
}

bool isStoreDiskFull(const std::exception_ptr &error) {
    try {
        // Needs a non-null error.
        std::rethrow_exception(error);
    } catch (const DatabaseError &databaseError) {
        return databaseError.isDiskFull();
    } catch (...) {
        return false;
    }
}

} // namespace quillmarsh
