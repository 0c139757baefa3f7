#include "services/actions/action_executor.h"
#include "services/actions/archive_helper.h"
#include "services/actions/delete_compress_handler_mixin.h"
#include "services/actions/misc_handler_mixin.h"
#include "services/actions/move_handler_mixin.h"
#include "services/actions/unzip_handler_mixin.h"

#include <memory>

namespace quillmarsh {

// One line per handler group; a step of a type no group claims fails with a clear error. Every
// group asks `allowed` before it writes a path.
void installBuiltInStepHandlers(ActionExecutor &executor, const ProtectionCheck &allowed,
                                IntentRepository *intents, const ProtectionStampReader &stampOfAllowed) {
    executor.addHandlerGroup(std::make_unique<MoveHandlerMixin>(
        executor, allowed, MoveHandlerMixin::CopyFunction(), intents, stampOfAllowed));
    executor.addHandlerGroup(std::make_unique<MiscHandlerMixin>(executor, allowed));
    executor.addHandlerGroup(std::make_unique<DeleteCompressHandlerMixin>(executor, allowed, intents));
    executor.addHandlerGroup(
        std::make_unique<UnzipHandlerMixin>(ArchiveHelper::instance(), allowed, intents));
}

} // namespace quillmarsh
