/*
 * Turns local file addresses into paths, without checking that they exist.
 */
#include "presentation/platform/local_paths.h"

namespace quillmarsh {

QString LocalPaths::pathOf(const QUrl &url) {
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

} // namespace quillmarsh
