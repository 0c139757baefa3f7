#pragma once

#include "data/repositories/library_repository.h"
#include "data/services/database_service.h"

namespace quillmarsh {

// The library items of the program's open store.
inline LibraryRepository currentLibrary() {
    return LibraryRepository(DatabaseService::instance().store());
}

} // namespace quillmarsh
