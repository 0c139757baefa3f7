#include "app_library.h"
#include "core/utf8_check.h"
#include "host_texts.h"

#include <string>
#include <vector>

namespace {
// The arguments after the program's path; one that is not valid UTF-8 reaches the
// application as the empty text, as on Windows an argument that does not convert.
std::vector<std::string> utf8Arguments(int argc, char **argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string text(argv[i]);
        const bool valid = quillmarsh::checkUtf8(text).status == quillmarsh::Utf8Status::valid;
        arguments.push_back(valid ? text : std::string());
    }
    return arguments;
}
} // namespace

int main(int argc, char **argv) {
    const std::vector<std::string> arguments = utf8Arguments(argc, argv);
    if (host::answerNativeOption(arguments, "Quillmarsh")) {
        return 0;
    }
    return AppLibrary::run(AppLibrary::defaultPath(), argc > 0 ? argv[0] : "Quillmarsh", arguments);
}
