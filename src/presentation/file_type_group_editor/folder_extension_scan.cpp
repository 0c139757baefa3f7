/*
 * Counts file extensions across folders, taking the folders one after another into a single tally.
 * Each folder is listed first, then its files are counted off the loop while the coroutine waits,
 * and the sort runs once after the last folder.
 */
#include "presentation/file_type_group_editor/folder_extension_scan.h"

#include "core/file_filter.h"
#include "core/off_loop.h"
#include "platform/path_rules.h"
#include "services/engine/rule_file_listing.h"

#include <QHash>

#include <algorithm>

namespace quillmarsh::folder_extension_scan {

namespace {

// The counts in first-found order.
struct Tally {
    QList<ExtensionCount> counts;
    // Maps an extension to its index in counts: ".jpg", ".png", ".jpg" gives counts of 2 and 1
    // with positions 0 and 1.
    QHash<QString, qsizetype> positions;

    void add(const QString &extension) {
        const auto found = positions.constFind(extension);
        if (found != positions.constEnd()) {
            ++counts[*found].second;
            return;
        }
        // The size before the append is the index the new entry will get.
        positions.insert(extension, counts.size());
        counts.append({extension, 1});
    }
};

void countFiles(const QStringList &files, Tally &tally) {
    for (const QString &file : files) {
        const QString extension = extensionOf(file);
        if (!extension.isEmpty() && !FileFilter::shouldIgnore(file)) {
            tally.add(extension);
        }
    }
}

} // namespace

QString extensionOf(const QString &path) {
    const QString extension = path_rules::extension(path).toLower();
    // A lone dot has size 1 and counts as no extension.
    return extension.size() > 1 ? extension : QString();
}

QCoro::Task<QList<ExtensionCount>> countExtensions(QStringList folders) {
    Tally tally;
    for (const QString &folder : folders) {
        QStringList files;
        try {
            files = co_await listRuleFiles(folder, true);
        } catch (...) {
            continue;
        }
        // Capturing by reference works because the co_await below keeps files and tally alive
        // until the counting ends.
        const auto count = [&files, &tally] { countFiles(files, tally); };
        co_await runOffLoop(count);
    }
    std::stable_sort(tally.counts.begin(), tally.counts.end(),
                     [](const ExtensionCount &a, const ExtensionCount &b) { return a.second > b.second; });
    co_return tally.counts;
}

} // namespace quillmarsh::folder_extension_scan
