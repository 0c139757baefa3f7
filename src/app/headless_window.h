#pragma once

#include "services/cli/cli_ipc_server.h"

class QCoreApplication;

namespace quillmarsh {

// Window mode for as long as there is no window: serves the command line on the IPC port
// until SIGINT or SIGTERM, then answers 0. A start that finds the port taken hands over to
// the running window process with "gui.show" and answers 0 at once. Object commands go to
// handler; without one they are answered "NO_HANDLER".
int runHeadlessWindow(QCoreApplication &app, CliIpcServer::CommandHandler handler);

} // namespace quillmarsh
