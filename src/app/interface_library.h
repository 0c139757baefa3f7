#pragma once

#include <QStringList>

namespace quillmarsh {

// Window mode through the interface library (data/interface.so beside the application library),
// which holds the window's part of the program: it is loaded here, when the window opens, so
// that a command-line run loads no interface library. Answers the window's exit code; when the
// library is missing or does not load, prints why to standard error and answers 1.
int runInterfaceLibrary(int argc, char **argv, const QStringList &arguments);

} // namespace quillmarsh
