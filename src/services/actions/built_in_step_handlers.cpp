#include "services/actions/action_executor.h"

namespace quillmarsh {

// One line per handler group; a step of a type no group claims fails with a clear error.
void installBuiltInStepHandlers(ActionExecutor &executor) { (void)executor; }

} // namespace quillmarsh
