#pragma once

class QWindow;

namespace quillmarsh::platform {

// Takes `shown` off the screen and ends the process with `exitCode` at once, without the
// toolkit's teardown: no render thread and no graphics driver thread is waited for (on a loaded
// machine that teardown takes seconds, with the window still on the screen). Call it on the
// window's thread, only while nothing is open that must be closed or written first.
[[noreturn]] void exitAtOnce(QWindow *shown, int exitCode);

// Keeps the graphics driver from making a thread that would hold such an end back: Mesa writes
// its shader cache from a thread at the lowest priority, and a process has ended only once each of
// its threads has run again, which that thread does on a busy machine seconds later. Without the
// cache the thread is never made. Only before the process draws its first window; the process
// draws without the cache from then on.
void turnOffShaderDiskCache();

} // namespace quillmarsh::platform
