#pragma once

class QWindow;

namespace quillmarsh::platform {

// Takes `shown` off the screen and ends the process with `exitCode` at once, without the
// toolkit's teardown: no render thread and no graphics driver thread is waited for (on a loaded
// machine that teardown takes seconds, with the window still on the screen). Call it on the
// window's thread, only while nothing is open that must be closed or written first.
[[noreturn]] void exitAtOnce(QWindow *shown, int exitCode);

// The last step before that end: a process has ended only once each of its threads has run one
// last time, and the graphics driver keeps a thread at the lowest priority, which on a loaded
// machine waits up to seconds for that turn. Every other thread is given the calling thread's
// scheduling and niceness, as far as the system lets it (a niceness is raised back only with the
// right to); a thread it refuses stays as it was.
void giveEveryThreadThisThreadsPriority();

} // namespace quillmarsh::platform
