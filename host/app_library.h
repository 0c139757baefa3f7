#pragma once

#include <string>
#include <vector>

// Loads the application library from the "data" folder beside the executable and
// hands it the command line. Plain C++ with the system loader: the host needs no Qt.
class AppLibrary {
public:
    // Full path of "data/app.so" (or "data\app.so") next to the running executable.
    static std::string defaultPath();
    // Loads the library and calls its entry with the program name and the arguments (UTF-8);
    // returns the entry's exit code. On failure prints why to standard error and returns 1.
    static int run(const std::string &libraryPath, const std::string &programName,
                   const std::vector<std::string> &arguments);
};
