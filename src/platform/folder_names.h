#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>

namespace quillmarsh::platform {

// The marks editors leave beside a file they hold open ("~$name", ".~lock.name#" or ".~name"),
// found by reading each folder once, at the first question about it, and kept: a scan asks about
// every file of a folder, and one read costs less than three look-ups for each. Only names that
// can be marks are kept, so a large folder without marks costs its read and nothing per file.
// A mark made after the read is not seen.
class FolderNames {
public:
    // Whether the file's folder holds a mark for it; a mark that is a link counts only when what
    // it leads to exists, as an exact look-up says. A folder that cannot be read is asked name by
    // name.
    bool holdsMarkFor(const QString &path);
    // The same by three exact look-ups, for a file met alone.
    static bool markExists(const QString &path);

    // The marks naming one file: whether one of them is a plain entry, and those that are links.
    struct Marks {
        bool plain = false;
        QStringList links;
    };

private:
    // Marked file name -> its marks; absent for a folder that could not be read.
    struct Folder {
        QString path;
        std::optional<QHash<QString, Marks>> marks;
    };

    std::shared_ptr<const Folder> folderOf(const QString &path, QStringView asWritten);

    QHash<QString, std::shared_ptr<const Folder>> folders_;
    // The folder of the last question, as its path spelled it: a scan asks about one folder's
    // files one after another.
    QString lastAsWritten_;
    std::shared_ptr<const Folder> last_;
};

} // namespace quillmarsh::platform
