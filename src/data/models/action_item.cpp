/*
 * Starts from the member defaults and changes the one field whose stored fallback differs.
 */
#include "data/models/action_item.h"

namespace quillmarsh {

ActionItem ActionItem::readBackDefaults() {
    ActionItem item;
    item.conflictStrategy = ConflictResolution::skip;
    return item;
}

} // namespace quillmarsh
