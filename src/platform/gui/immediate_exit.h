#pragma once

class QWindow;

namespace quillmarsh::platform {

// Takes `shown` off the screen and ends the process with `exitCode` at once, without the
// toolkit's teardown: no render thread and no graphics driver thread is waited for (on a loaded
// machine that teardown takes seconds, with the window still on the screen). Call it on the
// window's thread, only while nothing is open that must be closed or written first.
[[noreturn]] void exitAtOnce(QWindow *shown, int exitCode);

} // namespace quillmarsh::platform
