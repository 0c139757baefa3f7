#pragma once

#include <QString>

#include <optional>
#include <string>

namespace quillmarsh {

// The secret of one run of the window process: only a process that can read the owner's data
// folder may drive the program over the loopback port (another user, or a web page posting to
// the port, cannot). 32 random bytes as 64 lower-case hex digits in "cli_ipc.secret".
class CliIpcSecret {
public:
    static constexpr const char *kFileName = "cli_ipc.secret";

    // The file in the data folder; empty when there is no data folder.
    static QString filePath();
    // Makes a new secret and puts it in place: written to a temporary name with owner-only
    // access, then renamed over the file of an earlier run. Throws when it cannot be written.
    static std::string create();
    // The secret of the running window process; none when the file cannot be read.
    static std::optional<std::string> read();
    // Compares in constant time for a given length, so the answer time tells nothing.
    static bool matches(const std::string &given, const std::string &expected);
};

} // namespace quillmarsh
