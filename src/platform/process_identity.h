#pragma once

#include <QtGlobal>

namespace quillmarsh::platform {

// This process's id.
qint64 currentProcessId();

// Whether this process runs with the superuser's rights (root on Linux).
bool runsAsSuperuser();

// Whether pid is a live process other than this one that runs this same executable (a second
// instance of the program). False for this process's own id, a dead or foreign process, and
// one whose executable cannot be read.
bool isOtherInstanceOfThisProgram(qint64 pid);

} // namespace quillmarsh::platform
