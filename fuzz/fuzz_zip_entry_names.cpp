// Any bytes read as a zip archive: the directory reader never crashes, and every entry name the
// extraction accepts lands inside the target folder.
#include "platform/path_rules.h"
#include "platform/zip_archive_error.h"
#include "platform/zip_reader.h"
#include "services/actions/action_utils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void checkName(const QString &name) {
    const QString folder = QStringLiteral("/tmp/quillmarsh-fuzz/target");
    if (quillmarsh::action_utils::isPathSafeForExtraction(name, folder)) {
        const QString target = quillmarsh::path_rules::normalize(quillmarsh::path_rules::join(folder, name));
        if (target != folder && !target.startsWith(folder + u'/')) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkName(QString::fromUtf8(bytes));
    try {
        const quillmarsh::platform::ZipReader reader(bytes);
        for (const quillmarsh::platform::ZipEntry &entry : reader.entries()) {
            checkName(entry.name);
        }
    } catch (const quillmarsh::platform::ZipArchiveError &) {
    }
    return 0;
}
