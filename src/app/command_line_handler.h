#pragma once

#include "services/cli/cli_ipc_server.h"

namespace quillmarsh {

// The IPC server's command callback in window mode: the program's command handler over the
// program's tool service. Call it once the services are built (the database is open).
CliIpcServer::CommandHandler commandLineHandler();

} // namespace quillmarsh
