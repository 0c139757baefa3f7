#pragma once

#include "platform/file_facts.h"

#include <QString>

#include <optional>

namespace quillmarsh::platform {

// What one open of a file told.
struct OpenedFileProbe {
    // The status read on the opened descriptor when it was asked for (readFileFacts' answer).
    std::optional<FileFacts> facts;
    // Another process holds a record lock on it.
    bool recordLocked = false;
};

// Whether another program has a file open for editing.
// Linux: an editor's mark beside it (FolderNames) or a conflicting record lock held by another
// process (asked with F_OFD_GETLK on a read-only descriptor).
class FileLockProbe {
public:
    static bool isLocked(const QString &path);
    // The record-lock half on one open of the file; with readStatus, the status is read on the
    // same descriptor, so the chain's status and lock probe cost one look-up of the path.
    static OpenedFileProbe probe(const QString &path, bool readStatus);
};

} // namespace quillmarsh::platform
