#pragma once

#include <QHash>
#include <QString>

#include <optional>

namespace quillmarsh::platform {

// The names in folders, each folder read once, at the first question about it, and kept: many
// look-ups beside one another within one short job (a scan) cost one folder read in place of a
// status query each. A name that appears after the read is not seen.
class FolderNames {
public:
    // Whether the folder holds an entry of that name; a link counts only when what it leads to
    // exists, as an exact look-up says. A folder that cannot be read is asked name by name.
    bool exists(const QString &folder, const QString &name);

private:
    // Name -> whether the entry is a link; absent for a folder that could not be read.
    using Entries = std::optional<QHash<QString, bool>>;

    QHash<QString, Entries> folders_;
};

} // namespace quillmarsh::platform
