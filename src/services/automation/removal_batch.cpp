/*
 * Collects removal reports and passes them on in one go, each with the resolved path of its
 * folder. The one-shot timer and the owner both end up in flush().
 */
#include "services/automation/removal_batch.h"

#include "platform/path_rules.h"
#include "platform/real_location.h"

#include <QHash>

#include <utility>

namespace quillmarsh {

RemovalBatch::RemovalBatch(int delayMs, Handler handler) : handler_(std::move(handler)) {
    timer_.setSingleShot(true);
    timer_.setInterval(delayMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { flush(); });
}

void RemovalBatch::add(platform::FolderChange change) {
    waiting_.append(std::move(change));
    // Later reports do not restart the timer, so a steady stream cannot put off the flush: with a
    // delay of 200 ms, reports at 0 and 150 ms are both handled at 200.
    if (!timer_.isActive()) {
        timer_.start();
    }
}

void RemovalBatch::flush() {
    timer_.stop();
    // Emptied before the handler runs, so a report added from inside it starts a new batch.
    const QList<platform::FolderChange> batch = std::exchange(waiting_, {});
    QHash<QString, QString> realFolders;
    // Reports come in runs of one folder: the folder of the last report is tried first.
    QString lastFolder;
    QString lastReal;
    for (const platform::FolderChange &change : batch) {
        // At least one character stays, so /a.txt lies in / and not in an empty folder.
        const QStringView folder =
            QStringView(change.path).left(std::max<qsizetype>(change.path.lastIndexOf(path_rules::kSeparator), 1));
        if (lastFolder.isNull() || folder != lastFolder) {
            lastFolder = folder.toString();
            auto real = realFolders.find(lastFolder);
            if (real == realFolders.end()) {
                real = realFolders.insert(lastFolder, platform::RealLocation::of(lastFolder));
            }
            lastReal = *real;
        }
        handler_(change, lastReal);
    }
}

void RemovalBatch::clear() {
    timer_.stop();
    waiting_.clear();
}

} // namespace quillmarsh
