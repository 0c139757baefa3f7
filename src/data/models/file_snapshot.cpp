/*
 * Replaces the construction-time createdAt with a fixed value, so repeated reads agree.
 */
#include "data/models/file_snapshot.h"

namespace quillmarsh {

FileSnapshot FileSnapshot::readBackDefaults() {
    FileSnapshot snapshot;
    snapshot.createdAt = DateTime::epoch();
    return snapshot;
}

} // namespace quillmarsh
