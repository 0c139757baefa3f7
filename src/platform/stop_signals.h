#pragma once

#include <functional>

namespace quillmarsh::platform {

// Calls onStop on the event loop when the process is asked to stop (SIGINT or SIGTERM on
// Linux). Set up once per process, after the application object exists.
void callOnStopSignals(std::function<void()> onStop);

} // namespace quillmarsh::platform
