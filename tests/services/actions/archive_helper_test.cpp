/*
 * Builds real 7z, tar, zip, gzip and bzip2 archives with 7-Zip in a temporary folder and compares
 * what the archive helper lists, judges and extracts with sizes and bytes known in advance. The
 * helper is one shared instance and its calls are tasks, so awaitTask runs each to its end before
 * the next assertion looks at the disk. A failed extraction arrives as ActionError, while an
 * archive that cannot be listed gives an empty result from getArchiveInfo.
 */
#include "services/actions/action_error.h"
#include "services/actions/archive_helper.h"
#include "support/archive_fixtures.h"
#include "support/await_task.h"
#include "support/test_environment.h"

#include <QDir>
#include <QFileInfo>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

using namespace quillmarsh;
using quillmarsh::test::awaitTask;
using quillmarsh::test::readFile;
using quillmarsh::test::runSevenZip;
using quillmarsh::test::TempFolder;

namespace {

ArchiveHelper &helper() { return ArchiveHelper::instance(); }

// A folder "d" with two files, 100006 bytes in all.
void writeSample(const TempFolder &temp) {
    // Six bytes with the newline, which with the 100000 below makes the 100006 that the tests
    // expect.
    temp.write("d/a.txt", "hello\n");
    temp.write("d/b.bin", QByteArray(100000, 'z'));
}

// Turns a thrown ActionError into its message. A null string means that nothing was thrown, so a
// caller that compares with a text also proves that the extraction failed.
QString extractError(const QString &archive, const QString &folder) {
    try {
        awaitTask(helper().extract(archive, folder));
    } catch (const ActionError &error) {
        return error.message();
    }
    return {};
}

} // namespace

TEST(ArchiveHelper, ListsTheTotalsSevenZipReallyPrints) {
    TempFolder temp;
    writeSample(temp);
    ASSERT_EQ(runSevenZip({"a", "s.7z", "d"}, temp.path()), 0);
    ASSERT_EQ(runSevenZip({"a", "-ttar", "s.tar", "d"}, temp.path()), 0);
    ASSERT_EQ(runSevenZip({"a", "-tzip", "s.zip", "d"}, temp.path()), 0);
    // Only the one file is packed, because a bzip2 stream holds a single item and no folder.
    ASSERT_EQ(runSevenZip({"a", "-tbzip2", "s.bin.bz2", "d/b.bin"}, temp.path()), 0);

    for (const char *name : {"s.7z", "s.tar", "s.zip"}) {
        const auto info = awaitTask(helper().getArchiveInfo(temp.file(name)));
        ASSERT_TRUE(info) << name;
        // The folder d is packed along with its files, yet the count is 2: folders are not
        // counted.
        EXPECT_EQ(info->fileCount, 2) << name;
        EXPECT_EQ(info->totalSize, 100006) << name;
    }
    // A bzip2 stream records no size: it is measured by a test run instead.
    const auto bz2 = awaitTask(helper().getArchiveInfo(temp.file("s.bin.bz2")));
    ASSERT_TRUE(bz2);
    EXPECT_EQ(bz2->totalSize, 100000);

    EXPECT_FALSE(awaitTask(helper().getArchiveInfo(temp.write("junk.7z", "junk"))));
}

TEST(ArchiveHelper, JudgesZipBombsByRatioAndListing) {
    TempFolder temp;
    writeSample(temp);
    ASSERT_EQ(runSevenZip({"a", "s.7z", "d"}, temp.path()), 0);
    // 50 MiB is 52428800 bytes, so a ratio above 1000 means that they pack into less than about 52
    // KB.
    temp.write("zeros/z.bin", QByteArray(50 * 1024 * 1024, '\0'));
    ASSERT_EQ(runSevenZip({"a", "-mx9", "bomb.7z", "zeros"}, temp.path()), 0);

    const ZipBombVerdict fine = awaitTask(helper().detectZipBomb(temp.file("s.7z")));
    EXPECT_TRUE(fine.safe);
    EXPECT_EQ(fine.uncompressedSize, 100006);

    const ZipBombVerdict bomb = awaitTask(helper().detectZipBomb(temp.file("bomb.7z")));
    EXPECT_FALSE(bomb.safe);
    EXPECT_GT(bomb.ratio, 1000.0);

    const ZipBombVerdict unknown = awaitTask(helper().detectZipBomb(temp.write("junk.7z", "junk")));
    // An archive that cannot be listed gets the refusing verdict, and its infinite ratio exceeds
    // any finite limit.
    EXPECT_FALSE(unknown.safe);
    EXPECT_TRUE(std::isinf(unknown.ratio));
}

TEST(ArchiveHelper, ExtractsSevenZipAndTarGz) {
    TempFolder temp;
    writeSample(temp);
    ASSERT_EQ(runSevenZip({"a", "s.7z", "d"}, temp.path()), 0);
    ASSERT_EQ(runSevenZip({"a", "-ttar", "s.tar", "d"}, temp.path()), 0);
    ASSERT_EQ(runSevenZip({"a", "-tgzip", "s.tar.gz", "s.tar"}, temp.path()), 0);

    const QString out = temp.file("out/s");
    EXPECT_EQ(awaitTask(helper().extract(temp.file("s.7z"), out)), out);
    EXPECT_EQ(readFile(out + "/d/a.txt"), "hello\n");
    EXPECT_EQ(QFileInfo(out + "/d/b.bin").size(), 100000);

    // A .tar.gz unpacks one layer: the tar inside.
    const QString outTar = temp.file("out/s.tar");
    EXPECT_EQ(awaitTask(helper().extract(temp.file("s.tar.gz"), outTar)), outTar);
    EXPECT_EQ(readFile(outTar + "/s.tar"), readFile(temp.file("s.tar")));

    // This case answers nullopt, unlike the ActionError of a failed extraction, and creates no
    // output folder.
    EXPECT_EQ(awaitTask(helper().extract(temp.write("a.xz", "x"), temp.file("out/a"))), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(temp.file("out/a")));
}

TEST(ArchiveHelper, EncryptedArchivesGiveThePasswordMessageAndLeaveNoFolder) {
    TempFolder temp;
    writeSample(temp);
    ASSERT_EQ(runSevenZip({"a", "-pSECRET", "e.7z", "d"}, temp.path()), 0);
    ASSERT_EQ(runSevenZip({"a", "-pSECRET", "-mhe=on", "eh.7z", "d"}, temp.path()), 0);

    // The text says that the password is wrong or that the archive needs one. The comparison is
    // exact, so a rewording in the helper has to be made here too.
    EXPECT_EQ(extractError(temp.file("e.7z"), temp.file("e")), "密码错误或压缩文件需要密码");
    EXPECT_FALSE(QFileInfo::exists(temp.file("e")));

    // With encrypted headers even the listing needs the password.
    EXPECT_THROW(awaitTask(helper().detectZipBomb(temp.file("eh.7z"))), ActionError);

    // The space after the last escape ends it. Without the space, the b of "broken" would be read
    // as another hex digit.
    EXPECT_TRUE(extractError(temp.write("broken.7z", "7z\xBC\xAF\x27\x1C broken"), temp.file("b"))
                    .startsWith(QStringLiteral("解压失败: ")));
    EXPECT_FALSE(QFileInfo::exists(temp.file("b")));
}

TEST(ArchiveHelper, RemovesLinksAfterExtraction) {
    TempFolder temp;
    temp.write("src/f.txt", "keep");
    ASSERT_EQ(::symlink("/etc/passwd", temp.file("src/abs").toUtf8().constData()), 0);
    ASSERT_EQ(::symlink("f.txt", temp.file("src/rel").toUtf8().constData()), 0);
    // With -snl the links are stored as links. Otherwise the contents of their targets would be
    // packed and there would be no link to remove.
    ASSERT_EQ(runSevenZip({"a", "-ttar", "-snl", "links.tar", "src"}, temp.path()), 0);

    const QString out = temp.file("links");
    EXPECT_EQ(awaitTask(helper().extract(temp.file("links.tar"), out)), out);
    // QDir::System makes the listing include broken links too, so a leftover link cannot go
    // unnoticed. Both kinds must go, the absolute one and the relative one that stays inside the
    // folder.
    QStringList left = QDir(out + "/src").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, QStringList{"f.txt"});
    EXPECT_EQ(readFile(out + "/src/f.txt"), "keep");
}
