/*
 * Turns a FileTree into files on disk and back, and compares the two. writeTree goes through the
 * map and creates each entry along with the folders above it; readTree hands an empty map to
 * readInto, which fills it by descending folder by folder. treeIs reads the disk anew and compares
 * it with the expected map in both directions. A file that cannot be opened is thrown as a
 * runtime_error, while a mismatch comes back as an assertion result.
 */
#include "support/file_tree.h"

#include "platform/folder_listing.h"
#include "platform/path_rules.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <stdexcept>

namespace quillmarsh::test {

namespace {

QString describe(const TreeEntry &entry) {
    switch (entry.kind) {
    case TreeEntry::Kind::folder:
        return QStringLiteral("empty folder");
    case TreeEntry::Kind::link:
        return QStringLiteral("link to \"%1\"").arg(QString::fromUtf8(entry.data));
    case TreeEntry::Kind::file:
        break;
    }
    // Only the shown text is cut, not the count: content of 41 bytes gives "file of 41 bytes" with
    // the first 40 and "...".
    const QByteArray shown = entry.data.size() > 40 ? entry.data.left(40) + "..." : entry.data;
    return QStringLiteral("file of %1 bytes \"%2\"").arg(entry.data.size()).arg(QString::fromUtf8(shown));
}

void readInto(const QString &root, const QString &relative, FileTree &tree) {
    const QString folderPath = relative.isEmpty() ? root : path_rules::join(root, relative);
    const QList<platform::FolderEntry> entries = platform::listFolder(folderPath);
    // An empty folder needs an entry of its own because no path below it implies it. The root has
    // no relative path to be stored under, so an empty root gives an empty map.
    if (entries.isEmpty() && !relative.isEmpty()) {
        tree[relative] = folder();
        return;
    }
    for (const platform::FolderEntry &entry : entries) {
        const QString path = relative.isEmpty() ? entry.name : relative + u'/' + entry.name;
        switch (entry.kind) {
        case platform::EntryKind::folder:
            readInto(root, path, tree);
            break;
        case platform::EntryKind::link:
            // read_symlink answers the stored target without resolving it, so a relative target
            // stays relative and a link that points nowhere can still be read.
            tree[path] = link(QString::fromStdString(
                std::filesystem::read_symlink(QFile::encodeName(entry.path).toStdString()).string()));
            break;
        case platform::EntryKind::file: {
            QFile file(entry.path);
            if (!file.open(QIODevice::ReadOnly)) {
                throw std::runtime_error("cannot read " + entry.path.toStdString());
            }
            // The local variable named file hides the function, hence the qualified call.
            tree[path] = test::file(file.readAll());
            break;
        }
        case platform::EntryKind::other:
            throw std::runtime_error("a special file in the tree: " + entry.path.toStdString());
        }
    }
}

} // namespace

TreeEntry file(const QByteArray &content) {
    return {TreeEntry::Kind::file, content};
}

TreeEntry folder() {
    return {TreeEntry::Kind::folder, {}};
}

TreeEntry link(const QString &target) {
    return {TreeEntry::Kind::link, QFile::encodeName(target)};
}

void writeTree(const QString &root, const FileTree &tree) {
    for (const auto &[relative, entry] : tree) {
        const QString path = path_rules::join(root, relative);
        if (entry.kind == TreeEntry::Kind::folder) {
            if (!QDir().mkpath(path)) {
                throw std::runtime_error("cannot create " + path.toStdString());
            }
            continue;
        }
        // The map has no entry for a folder that holds something, so "a/b.txt" alone must bring
        // "a" into being here.
        if (!QDir().mkpath(path_rules::parent(path))) {
            throw std::runtime_error("cannot create the folder of " + path.toStdString());
        }
        if (entry.kind == TreeEntry::Kind::link) {
            // The target comes first and the new link's path second; the target need not exist.
            if (!QFile::link(QFile::decodeName(entry.data), path)) {
                throw std::runtime_error("cannot link " + path.toStdString());
            }
            continue;
        }
        QFile file(path);
        // NewOnly makes the open fail when the path already exists, so a file left from before is
        // reported instead of overwritten.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(entry.data) != entry.data.size()) {
            throw std::runtime_error("cannot write " + path.toStdString());
        }
    }
}

FileTree readTree(const QString &root) {
    FileTree tree;
    readInto(root, QString(), tree);
    return tree;
}

::testing::AssertionResult treeIs(const QString &root, const FileTree &expected) {
    const FileTree actual = readTree(root);
    QStringList lines;
    for (const auto &[path, entry] : expected) {
        const auto found = actual.find(path);
        if (found == actual.end()) {
            lines << QStringLiteral("  missing:    %1 (%2)").arg(path, describe(entry));
        } else if (!(found->second == entry)) {
            lines << QStringLiteral("  differs:    %1 (expected %2, found %3)")
                         .arg(path, describe(entry), describe(found->second));
        }
    }
    // Paths in both maps were compared in the first pass, so this one looks only for those that
    // nobody expected.
    for (const auto &[path, entry] : actual) {
        if (expected.count(path) == 0) {
            lines << QStringLiteral("  unexpected: %1 (%2)").arg(path, describe(entry));
        }
    }
    if (lines.isEmpty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the tree below " << root.toStdString()
                                         << " is not the expected one:\n"
                                         << lines.join(u'\n').toStdString();
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TreeEntry.
void PrintTo(const TreeEntry &entry, std::ostream *out) {
    *out << describe(entry).toStdString();
}

} // namespace quillmarsh::test
