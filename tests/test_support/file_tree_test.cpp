/*
 * Checks the file tree helpers against real folders: a tree written to disk must read back equal,
 * and a tree that was tampered with must be reported entry by entry. The second test damages a
 * written sample in three ways and looks for each in the message of treeIs.
 */
#include "support/file_tree.h"

#include "support/test_environment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace quillmarsh::test {
namespace {

// One entry of each kind: a file with content, an empty file, an empty folder and a link. The
// folder "in" has no entry of its own because its files imply it.
const FileTree kSample{{"in/report.pdf", file("pdf")},
                       {"in/.hidden", file()},
                       {"out", folder()},
                       {"shortcut", link("in/report.pdf")}};

TEST(FileTreeTest, AWrittenTreeReadsBackAsTheSameValue) {
    TempFolder root;
    writeTree(root.path(), kSample);
    EXPECT_EQ(readTree(root.path()), kSample);
    EXPECT_TRUE(treeIs(root.path(), kSample));
}

TEST(FileTreeTest, StrayPartialAndMissingEntriesAreEachNamed) {
    TempFolder root;
    writeTree(root.path(), kSample);
    QDir(root.path()).mkpath("out/.staging");
    QFile::remove(root.file("in/.hidden"));
    QFile partial(root.file("in/report.pdf"));
    ASSERT_TRUE(partial.open(QIODevice::Append));
    // Five bytes appended to the three of "pdf" give the 8 bytes expected below.
    partial.write("-half");
    partial.close();

    const ::testing::AssertionResult result = treeIs(root.path(), kSample);

    ASSERT_FALSE(result);
    const std::string message = result.message();
    EXPECT_NE(message.find("missing:    in/.hidden (file of 0 bytes"), std::string::npos) << message;
    EXPECT_NE(message.find("differs:    in/report.pdf (expected file of 3 bytes \"pdf\", found file of 8 bytes"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("unexpected: out/.staging (empty folder)"), std::string::npos) << message;
    // The folder that now holds the staging folder is no longer an empty folder of its own.
    EXPECT_NE(message.find("missing:    out (empty folder)"), std::string::npos) << message;
}

} // namespace
} // namespace quillmarsh::test
