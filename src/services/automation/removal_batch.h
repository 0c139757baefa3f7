#pragma once

#include "platform/folder_watcher.h"

#include <QList>
#include <QString>
#include <QTimer>

#include <functional>

namespace quillmarsh {

// The folder watcher's reports of files that went away, handled together a moment after the
// first of them: each folder they lay in is looked up once for the whole batch, where a look-up
// per file would wait, name by name, behind the renames that are emptying the folder (a run of
// the program's own moves out of a watched folder reports every file it took). The owner
// flushes the batch before it handles a report of another kind, so every report is still handled
// in the order it came.
class RemovalBatch {
public:
    // One report with where the folder it lay in really is now.
    using Handler = std::function<void(const platform::FolderChange &change, const QString &folderRealPath)>;

    RemovalBatch(int delayMs, Handler handler);

    void add(platform::FolderChange change);
    // Handles every report waiting, in the order they came.
    void flush();
    // Forgets every report waiting.
    void clear();

private:
    Handler handler_;
    QTimer timer_;
    QList<platform::FolderChange> waiting_;
};

} // namespace quillmarsh
