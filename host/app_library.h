#pragma once

#include <string>

// Loads the application library from the "data" folder beside the executable and
// hands it the command line. Plain C++ with the system loader: the host needs no Qt.
class AppLibrary {
public:
    // Full path of "data/app.so" (or "data\app.dll") next to the running executable.
    static std::string defaultPath();
    // Loads the library, calls its entry and returns the entry's exit code.
    // On failure prints why to standard error and returns 1.
    static int run(const std::string &libraryPath, int argc, char **argv);
};
