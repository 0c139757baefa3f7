/*
 * Reads the grants out of a request, leaving each one at its default when its key is missing.
 */
#include "services/tools/tool_requests.h"

namespace quillmarsh {

ToolGrants ToolGrants::fromRequest(const nlohmann::json &request) {
    ToolGrants grants;
    // A request that is not an object grants nothing beyond the defaults.
    if (!request.is_object()) {
        return grants;
    }
    const auto confirm = request.find("confirm");
    grants.confirm = confirm != request.end() && confirm->is_boolean() && confirm->get<bool>();
    const auto confirmations = request.find("confirmations");
    if (confirmations != request.end()) {
        grants.confirmations = McpExecutionConfirmations::fromJson(*confirmations);
    }
    return grants;
}

} // namespace quillmarsh
