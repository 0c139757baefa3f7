/*
 * Builds the host's own help and version texts and prints the one the first argument asks for.
 * main calls answerNativeOption before loading the library; a false answer sends the whole command
 * line on to the library's entry.
 */
#include "host_texts.h"

#include "build_constants.h"

#include <cstdio>

namespace host {

std::string helpText(const std::string &executableName) {
    return "Quillmarsh - Intelligent File Organizer\n"
           "\n"
           "Usage: " +
           executableName +
           " <command> [options]\n"
           "\n"
           "Commands:\n"
           "  launch              Start Quillmarsh GUI\n"
           "  status              Check app status (login)\n"
           "  auto-rules          Manage file organization rules\n"
           "  watchdog            Manage protection rules\n"
           "  condition-templates Manage reusable condition templates\n"
           "  action-templates    Manage reusable action templates\n"
           "  file-types          Manage file type groups\n"
           "  common-dirs         Manage frequently used directories\n"
           "  logs                View execution logs\n"
           "  feedback            Submit bug reports, feature requests\n"
           "\n"
           "Global Options:\n"
           "  --help              Show this help\n"
           "  --version           Show version\n"
           "\n"
           "Run \"" +
           executableName +
           " <command> --help\" for subcommand details.\n"
           "\n"
           "NOTE: Most commands require Quillmarsh GUI to be running.\n";
}

std::string versionLine() {
    // Starting from a std::string makes each + a concatenation; two plain C strings cannot be
    // added.
    return std::string("Quillmarsh v") + quillmarsh::build::kVersion + "+" + quillmarsh::build::kBuildNumber +
           "\n";
}

bool answerNativeOption(const std::vector<std::string> &arguments, const std::string &executableName) {
    // front() on an empty vector is undefined, so a call without arguments leaves here and goes to
    // the library.
    if (arguments.empty()) {
        return false;
    }
    std::string text;
    // Just the first argument counts: "--help status" prints this text, while "status --help"
    // returns false and reaches the library.
    if (arguments.front() == "--help") {
        text = helpText(executableName);
    } else if (arguments.front() == "--version") {
        text = versionLine();
    } else {
        // An argument that was not valid UTF-8 arrives as empty text and also ends here.
        return false;
    }
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    return true;
}

} // namespace host
