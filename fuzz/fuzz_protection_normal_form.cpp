// Any UTF-16 text (lone surrogates included) read as a path and cut at its last separator, as the
// protection check cuts a listed or removed file's path: where the folder and the name are plain,
// the file's normal form joined from the folder's and the name's equals its whole path's, so the
// check's answer never depends on which of the two it took.
#include "platform/path_rules.h"
#include "services/conditions/file_handle.h"
#include "services/protection/watchdog_matcher.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace quillmarsh;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QString path(qsizetype(size / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < path.size(); ++i) {
        path[i] = QChar(char16_t(data[2 * i] | (data[2 * i + 1] << 8)));
    }
    const qsizetype cut = path.lastIndexOf(path_rules::kSeparator);
    const QString folder = path.left(std::max<qsizetype>(cut, 0));
    const QString name = path.mid(cut + 1);
    if (!watchdog_matcher::isPlainFolder(folder) || !watchdog_matcher::isPlainName(name)) {
        return 0;
    }
    const QString folderNormalized = watchdog_matcher::normalizePath(watchdog_matcher::absolutePath(folder));
    if (FileHandle(path).normalizedPathIn(folderNormalized, name) != FileHandle(path).normalizedPath()) {
        std::abort();
    }
    return 0;
}
