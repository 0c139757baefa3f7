/*
 * The values come from the member initializers, so changing one also changes read-back.
 */
#include "data/models/activity_record.h"

namespace quillmarsh {

ActivityRecord ActivityRecord::readBackDefaults() {
    return ActivityRecord{};
}

} // namespace quillmarsh
