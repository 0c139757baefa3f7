#include "app/command_line_handler.h"

#include "services/cli/handler/cli_command_handler.h"
#include "services/tools/tool_service.h"

namespace quillmarsh {

CliIpcServer::CommandHandler commandLineHandler() {
    // Lives as long as the process, like the tool service it works through.
    static CliCommandHandler handler(ToolService::_instance());
    return [](cli_ipc::Json request) { return handler.handle(std::move(request)); };
}

} // namespace quillmarsh
