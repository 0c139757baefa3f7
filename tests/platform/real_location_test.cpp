/*
 * Checks that a path is resolved through each link along it, even where its last parts do not
 * exist yet. The fixture builds a small tree of real folders and links, and expected results are
 * written relative to that tree. Relative input is covered separately, since it depends on the
 * working folder of the process.
 */
#include "platform/real_location.h"

#include "support/test_environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace quillmarsh::platform {
namespace {

using test::TempFolder;

// A real folder with a file, a link to a folder elsewhere, a link to a link and a dangling link.
class RealLocationTest : public ::testing::Test {
protected:
    // The links are absolute, and elsewhere/made.pdf is never created, which leaves the last link
    // dangling.
    void SetUp() override {
        dir.write("here/a.pdf");
        dir.mkdir("elsewhere/inside");
        ASSERT_TRUE(QFile::link(dir.file("elsewhere"), dir.file("here/to-elsewhere")));
        ASSERT_TRUE(QFile::link(dir.file("here/to-elsewhere"), dir.file("here/to-link")));
        ASSERT_TRUE(QFile::link(dir.file("elsewhere/made.pdf"), dir.file("here/dangling")));
    }

    // The test folder's own real name, so a link above it changes nothing below.
    QString real(const QString &relative) const {
        return QFileInfo(dir.path()).canonicalFilePath() + u'/' + relative;
    }

    TempFolder dir;
};

TEST_F(RealLocationTest, FollowsEveryLinkOnTheWayAndKeepsWhatIsMissingAsWritten) {
    // The existing beginning is resolved and the missing rest is appended unchanged.
    // "here/to-link/inside" takes two steps, through to-elsewhere to elsewhere, and a dangling
    // link still gives the name it points to.
    const struct {
        const char *path;
        const char *expected;
    } cases[] = {
        {"here/a.pdf", "here/a.pdf"},
        {"here/missing.pdf", "here/missing.pdf"},
        {"here/missing/deeper/x.pdf", "here/missing/deeper/x.pdf"},
        {"here/to-elsewhere", "elsewhere"},
        {"here/to-elsewhere/inside/new.pdf", "elsewhere/inside/new.pdf"},
        {"here/to-elsewhere/missing/deeper/x.pdf", "elsewhere/missing/deeper/x.pdf"},
        {"here/to-link/inside", "elsewhere/inside"},
        {"here/dangling", "elsewhere/made.pdf"},
        {"here/to-elsewhere/inside/../new.pdf", "elsewhere/new.pdf"},
    };
    // Ends in a slash, so each case's path can be appended directly.
    const QString base = real(QString());
    for (const auto &c : cases) {
        const QString path = base + QString::fromUtf8(c.path);
        EXPECT_EQ(RealLocation::of(path), real(QString::fromUtf8(c.expected))) << c.path;
    }
}

TEST_F(RealLocationTest, ARelativePathIsReadFromTheWorkingFolder) {
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.file("here")));
    const QString throughLink = RealLocation::of(QStringLiteral("to-elsewhere/new.pdf"));
    const QString missing = RealLocation::of(QStringLiteral("missing/x.pdf"));
    // The working folder belongs to the whole process, so it is put back before the results are
    // checked and before the temporary folder is removed.
    QDir::setCurrent(before);
    EXPECT_EQ(throughLink, real(QStringLiteral("elsewhere/new.pdf")));
    EXPECT_EQ(missing, real(QStringLiteral("here/missing/x.pdf")));
}

} // namespace
} // namespace quillmarsh::platform
