/*
 * Asks the dynamic loader which loaded program or library holds an address and answers that file's
 * folder, or an empty string when none does.
 */
#include "platform/code_folder.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace quillmarsh::platform {

QString folderOfCodeAt(const void *address) {
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || !info.dli_fname) {
        return {};
    }
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

} // namespace quillmarsh::platform
