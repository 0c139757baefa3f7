#pragma once

#include "data/services/database_service.h"
#include "data/services/store/store.h"
#include "platform/data_folder.h"

#include <optional>

namespace quillmarsh::test {

// Another program holding the write lock of this data folder's store (made first, as the window
// makes it, with its version marker) until released.
class HeldStoreLock {
public:
    HeldStoreLock() {
        database_.emplace();
        database_->init();
        database_->store().connection().exec("BEGIN IMMEDIATE");
    }
    void release() { database_.reset(); }

    static QString storeFile() {
        return DatabaseService::databaseFilePath(platform::appDataFolder());
    }

private:
    std::optional<DatabaseService> database_;
};

} // namespace quillmarsh::test
