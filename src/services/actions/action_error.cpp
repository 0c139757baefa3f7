/*
 * Puts the refusal text together: what "Overwrite" and flagKey "allow" give "MCP Policy Denied:
 * Overwrite requires allow=true".
 */
#include "services/actions/action_error.h"

namespace quillmarsh {

McpPolicyDeniedError::McpPolicyDeniedError(const QString &what, const QString &flagKey)
    : ActionError(QStringLiteral("MCP Policy Denied: ") + what + QStringLiteral(" requires ") + flagKey +
                  QStringLiteral("=true")) {}

} // namespace quillmarsh
