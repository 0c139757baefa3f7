/*
 * With the member initializers as source, a missing type reads as fileNameMatch.
 */
#include "data/models/condition_item.h"

namespace quillmarsh {

ConditionItem ConditionItem::readBackDefaults() {
    return ConditionItem{};
}

} // namespace quillmarsh
