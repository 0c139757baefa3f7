#pragma once

class QCoreApplication;

namespace quillmarsh {

// Window mode for as long as there is no window: serves the command line on the IPC port
// until SIGINT or SIGTERM, then answers 0. A start that finds the port taken hands over to
// the running window process with "gui.show" and answers 0 at once.
int runHeadlessWindow(QCoreApplication &app);

} // namespace quillmarsh
