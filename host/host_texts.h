#pragma once

#include <string>
#include <vector>

// The texts the host answers itself, before the application library is loaded.
namespace host {

// The 23 lines of the native help, each ending in a line feed; executableName is how the
// program is called on this system ("Quillmarsh", or "Quillmarsh.exe" on Windows).
std::string helpText(const std::string &executableName);

// "Quillmarsh v" + version + "+" + build number, and a line feed.
std::string versionLine();

// A first argument of exactly "--help" or "--version" is answered on standard output; answers
// whether it was (the process then ends with 0 without loading anything).
bool answerNativeOption(const std::vector<std::string> &arguments, const std::string &executableName);

} // namespace host
