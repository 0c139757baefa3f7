/*
 * Reads the /proc/self/fd link of a descriptor and passes its target on only when that is a whole,
 * absolute path.
 */
#include "platform/linux/descriptor_name.h"

#include <QFile>

#include <climits>
#include <string>
#include <string_view>

#include <unistd.h>

namespace quillmarsh::platform {

std::optional<QString> nameOfDescriptor(int descriptor) {
    char name[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t length = ::readlink(link.c_str(), name, sizeof name);
    static constexpr std::string_view kRemoved = " (deleted)";
    // readlink cuts a long name without saying so, hence a length equal to the buffer counts as
    // cut; targets such as pipe:[123] fail the slash test.
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof name) || name[0] != '/' ||
        std::string_view(name, length).ends_with(kRemoved)) {
        return std::nullopt;
    }
    return QFile::decodeName(QByteArray(name, length));
}

} // namespace quillmarsh::platform
