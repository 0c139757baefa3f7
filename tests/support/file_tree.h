#pragma once

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <map>
#include <ostream>

namespace quillmarsh::test {

// One entry of a folder tree: a file with its content, an empty folder, or a link with its target.
struct TreeEntry {
    enum class Kind { file, folder, link };
    Kind kind = Kind::file;
    // The content of a file, the target of a link.
    QByteArray data;

    friend bool operator==(const TreeEntry &, const TreeEntry &) = default;
};

TreeEntry file(const QByteArray &content = {});
TreeEntry folder();
TreeEntry link(const QString &target);

// A whole folder tree as one value: the path of every file, link and empty folder, relative to
// the tree's root with "/" between names. A folder that holds something is implied by its content.
using FileTree = std::map<QString, TreeEntry>;

// Writes the tree below root, creating the folders it implies.
void writeTree(const QString &root, const FileTree &tree);

// Reads back the whole tree below root without following links: every file with its content,
// every link with its target and every empty folder.
FileTree readTree(const QString &root);

// Passes when the tree below root is exactly the expected one; else lists what is missing,
// what is there unexpectedly and what differs, one line each.
::testing::AssertionResult treeIs(const QString &root, const FileTree &expected);

void PrintTo(const TreeEntry &entry, std::ostream *out);

} // namespace quillmarsh::test
