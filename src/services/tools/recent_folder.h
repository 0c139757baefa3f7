#pragma once

#include "platform/opened_folder.h"

#include <QString>

#include <memory>

namespace quillmarsh {

// The folder of the file the last single request named, opened once and kept for the requests
// after it while its name still leads to it: a script that previews a folder file by file has
// each file checked through the folder's verdict, as a scan has.
class RecentFolder {
public:
    // The folder that holds the file at the path; null when it cannot be opened. The caller keeps
    // what it got for as long as it reads through it.
    std::shared_ptr<const platform::OpenedFolder> holding(const QString &path);

private:
    QString name_;
    std::shared_ptr<const platform::OpenedFolder> opened_;
};

} // namespace quillmarsh
