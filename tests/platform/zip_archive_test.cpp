/*
 * Writes zip archives with ZipWriter, reads them back with ZipReader and checks the result against
 * raw header bytes and the 7-Zip program, so that a mistake shared by writer and reader still
 * shows. A writer takes its target path, then files or folders, and close finishes the archive;
 * only after that do the tests read the file. The reader works on the whole archive in memory and
 * hands out entries, whose contents copyTo unpacks up to a byte limit. Failures on both sides
 * arrive as ZipArchiveError.
 */
#include "platform/zip_archive_error.h"
#include "platform/zip_reader.h"
#include "platform/zip_writer.h"
#include "support/archive_fixtures.h"
#include "support/test_environment.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace quillmarsh::platform;
using quillmarsh::test::readFile;
using quillmarsh::test::setModified;
using quillmarsh::test::TempFolder;

namespace {

constexpr qint64 kStamp = 1700000000; // 2023-11-14, an even second (zip times have 2 s steps)

// The default limit of 1 GiB lies far above the contents used here; a smaller one makes copyTo
// throw, and the exception passes through to the caller.
QByteArray contentOf(const ZipReader &reader, const ZipEntry &entry, int64_t limit = 1 << 30) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    reader.copyTo(entry, buffer, limit);
    return buffer.data();
}

// The general-purpose flags of each entry in the central directory, by entry name.
std::map<QByteArray, quint16> centralFlags(const QByteArray &archive) {
    std::map<QByteArray, quint16> flags;
    // Each hit is the start of a central header: flags at offset 8, name length at 28, and the
    // name itself after the 46 fixed bytes. The search resumes 4 bytes on, past the signature just
    // found.
    for (qsizetype at = archive.indexOf("PK\x01\x02"); at >= 0; at = archive.indexOf("PK\x01\x02", at + 4)) {
        const auto u16 = [&](qsizetype offset) {
            // Little-endian: the bytes 00 08 give 0 | 8 << 8 = 0x0800. The casts to quint8 keep a
            // byte above 0x7F from being sign-extended.
            return quint16(quint8(archive[at + offset]) | quint8(archive[at + offset + 1]) << 8);
        };
        flags[archive.mid(at + 46, u16(28))] = u16(8);
    }
    return flags;
}

} // namespace

TEST(ZipArchive, FolderRoundTripKeepsNamesOrderTimesAndLeavesLinksOut) {
    TempFolder temp;
    const QString photos = temp.mkdir("Photos");
    setModified(temp.write("Photos/a.jpg", "jpeg bytes"), kStamp);
    setModified(temp.write("Photos/sub/b.jpg", QByteArray(300000, 'b')), kStamp);
    setModified(temp.write("Photos/日记.txt", "日记"), kStamp);
    // Three things a folder walk must not follow: a link to a file outside, a link to the parent
    // that would make it recurse, and below them a pipe, where opening for reading would block
    // without a writer.
    ASSERT_EQ(::symlink("/etc/passwd", temp.file("Photos/outside").toUtf8().constData()), 0);
    ASSERT_EQ(::symlink("..", temp.file("Photos/sub/loop").toUtf8().constData()), 0);
    ASSERT_EQ(::mkfifo(temp.file("Photos/pipe").toUtf8().constData(), 0600), 0);

    ZipWriter writer(temp.file("Photos.zip"));
    writer.addFolder(photos);
    writer.close();

    const QByteArray bytes = readFile(temp.file("Photos.zip"));
    ZipReader reader(bytes);
    std::vector<QString> names;
    for (const ZipEntry &entry : reader.entries()) {
        names.push_back(entry.name);
        // Only the files were given kStamp; the folder's own time is whatever the file system set.
        if (entry.kind == ZipEntry::Kind::file) {
            EXPECT_EQ(entry.modified.toSecsSinceEpoch(), kStamp) << entry.name.toStdString();
        }
    }
    // The top folder has no entry of its own, the subfolder comes just before its content, and the
    // links and the pipe are absent.
    EXPECT_EQ(names,
              (std::vector<QString>{"Photos/a.jpg", "Photos/sub/", "Photos/sub/b.jpg", "Photos/日记.txt"}));
    EXPECT_EQ(reader.entries()[1].kind, ZipEntry::Kind::folder);
    EXPECT_EQ(contentOf(reader, reader.entries()[2]), QByteArray(300000, 'b'));
    EXPECT_EQ(contentOf(reader, reader.entries()[3]), QByteArray("日记"));

    // Deflated, and the UTF-8 flag (bit 11) on the name that needs it.
    const auto flags = centralFlags(bytes);
    EXPECT_TRUE(flags.at(QString("Photos/日记.txt").toUtf8()) & 0x0800);
    // The 300000 equal bytes alone would exceed this bound if they were stored uncompressed.
    EXPECT_LT(bytes.size(), 10000);
    // Another program reads it as a valid archive.
    EXPECT_EQ(quillmarsh::test::runSevenZip({"t", "Photos.zip"}, temp.path()), 0);
}

TEST(ZipArchive, SingleFileAndEmptyFolder) {
    TempFolder temp;
    ZipWriter single(temp.file("one.zip"));
    single.addFile(temp.write("report.pdf", "pdf"), "report.pdf");
    single.close();
    ZipReader one(readFile(temp.file("one.zip")));
    ASSERT_EQ(one.entries().size(), 1u);
    EXPECT_EQ(one.entries()[0].name, "report.pdf");
    EXPECT_EQ(one.entries()[0].size, 3);

    ZipWriter empty(temp.file("empty.zip"));
    empty.addFolder(temp.mkdir("Empty"));
    empty.close();
    // The added folder itself gets no entry, so an empty one yields a readable archive with
    // nothing in it.
    EXPECT_TRUE(ZipReader(readFile(temp.file("empty.zip"))).entries().empty());
}

TEST(ZipArchive, WriterNeverReplacesAndLeavesNothingOnFailure) {
    TempFolder temp;
    const QString taken = temp.write("taken.zip", "mine");
    // Braces are needed: with parentheses the statement would declare a variable named taken
    // instead of constructing a writer from the path.
    EXPECT_THROW(ZipWriter{taken}, ZipArchiveError);
    EXPECT_EQ(readFile(taken), "mine");

    const QString source = temp.write("gone.txt", "x");
    {
        ZipWriter writer(temp.file("partial.zip"));
        writer.addFile(source, "gone.txt");
        // addFile has already accepted the source, so its disappearance comes to light in close.
        // The inner scope ends the writer before the folder is listed, and by then no partial
        // archive may remain.
        QFile::remove(source);
        EXPECT_THROW(writer.close(), ZipArchiveError);
    }
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files), QStringList{"taken.zip"});
}

TEST(ZipArchive, ReaderRefusesGarbageAndStopsAtTheByteLimit) {
    EXPECT_THROW(ZipReader(QByteArray("not a zip at all")), ZipArchiveError);

    TempFolder temp;
    ZipWriter writer(temp.file("z.zip"));
    writer.addFile(temp.write("zeros", QByteArray(100000, '\0')), "zeros");
    writer.close();
    ZipReader reader(readFile(temp.file("z.zip")));
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    // One byte below the real size has to throw, while the exact size passes: the limit is
    // inclusive.
    EXPECT_THROW(reader.copyTo(reader.entries()[0], sink, 99999), ZipArchiveError);
    EXPECT_EQ(contentOf(reader, reader.entries()[0], 100000).size(), 100000);
}

TEST(ZipArchive, ReaderReportsLinkEntries) {
    TempFolder temp;
    temp.write("target.txt", "t");
    ASSERT_EQ(::symlink("target.txt", temp.file("link").toUtf8().constData()), 0);
    // With -snl 7-Zip stores the link itself; otherwise the entry would hold the target's content.
    ASSERT_EQ(quillmarsh::test::runSevenZip({"a", "-tzip", "-snl", "l.zip", "link"}, temp.path()), 0);
    ZipReader reader(readFile(temp.file("l.zip")));
    ASSERT_EQ(reader.entries().size(), 1u);
    EXPECT_EQ(reader.entries()[0].kind, ZipEntry::Kind::link);
}
