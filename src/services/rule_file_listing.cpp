#include "services/rule_file_listing.h"

#include "platform/file_system_error.h"
#include "platform/folder_exists.h"
#include "services/actions/off_loop.h"

#include <filesystem>

namespace quillmarsh {

namespace {

namespace fs = std::filesystem;

template <typename Iterator> QStringList regularFiles(const fs::path &folder) {
    QStringList files;
    std::error_code error;
    for (Iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        // The type comes with the directory entry, so a file costs no status query of its own;
        // an entry whose type cannot be had (it vanished while listing) is simply not there.
        std::error_code typeError;
        const bool link = it->is_symlink(typeError);
        if (!typeError && !link && it->is_regular_file(typeError) && !typeError) {
            files.append(QString::fromStdString(it->path().string()));
        }
    }
    if (error) {
        throw platform::FileSystemError::fromErrno(QString::fromStdString(folder.string()), error.value());
    }
    return files;
}

} // namespace

QCoro::Task<QStringList> listRuleFiles(QString folder, bool recursive) {
    if (!platform::folderExists(folder)) {
        co_return QStringList();
    }
    const fs::path root(folder.toStdString());
    // Named: GCC 12 destroys a temporary argument of a co_awaited coroutine twice.
    auto list = [root, recursive] {
        return recursive ? regularFiles<fs::recursive_directory_iterator>(root)
                         : regularFiles<fs::directory_iterator>(root);
    };
    co_return co_await runOffLoop(list);
}

} // namespace quillmarsh
