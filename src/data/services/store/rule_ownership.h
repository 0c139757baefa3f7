#pragma once

#include "data/models/rule.h"
#include "data/services/store/store.h"

namespace quillmarsh {

// Puts a rule as the user-facing saves do: refused with a DatabaseError when the record it would
// overwrite or replace (same id or same uuid) belongs to another owner or is a built-in or system
// protection rule. Only the seeding of the built-in rules writes those, with Collection::put.
int64_t putOwnedRule(Store &store, Rule &rule);

} // namespace quillmarsh
