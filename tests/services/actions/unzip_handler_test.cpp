/*
 * Runs the unzip step on archives built on the spot and compares the resulting folder tree, log
 * records and error texts. Zips with chosen names and sizes come from makeZip, other formats and
 * encrypted archives from the 7-Zip program. Each request goes through StepFixture, whose records
 * supply the log entry that the undo tests hand back to the same handler. Failures arrive as
 * exceptions, which errorOf turns into text. The handler is given small limits, so the 7-Zip route
 * and the slot timeout are reached quickly.
 */
#include "platform/zip_writer.h"
#include "services/actions/action_error.h"
#include "services/actions/archive_helper.h"
#include "services/actions/step_request_fixture.h"
#include "services/actions/unzip_handler_mixin.h"
#include "support/archive_fixtures.h"
#include "support/await_task.h"
#include "support/file_tree.h"
#include "support/test_environment.h"

#include <QDir>
#include <QRandomGenerator>
#include <QTimer>
#include <QFileInfo>

#include <zip.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace quillmarsh;
using quillmarsh::test::awaitTask;
using quillmarsh::test::file;
using quillmarsh::test::FileTree;
using quillmarsh::test::readFile;
using quillmarsh::test::runSevenZip;
using quillmarsh::test::TempFolder;
using quillmarsh::test::treeIs;

namespace {

// A zip with the given entry names and contents, written with raw libzip so that any name
// (also unsafe ones) can be stored. Stored uncompressed unless deflate is asked for.
QString makeZip(const QString &path, const std::vector<std::pair<QString, QByteArray>> &entries, bool deflate = false,
                const QByteArray &comment = {}) {
    int error = 0;
    // ZIP_EXCL makes opening fail when the path already exists, so a test that reuses a name must
    // remove the old archive first.
    zip_t *archive = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_EXCL, &error);
    // The entries' own bytes are read when the archive is closed, while they still live.
    for (const auto &[name, content] : entries) {
        // The final 0 leaves ownership of the buffer with the caller; libzip neither copies nor
        // frees it.
        zip_source_t *source = zip_source_buffer(archive, content.constData(), content.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(archive, index, deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 9);
    }
    // The comment lengthens the file by exactly its own size and leaves the entries as they are,
    // which lets a test set the archive's length to the byte.
    if (!comment.isEmpty()) {
        zip_set_archive_comment(archive, comment.constData(), comment.size());
    }
    // libzip writes the file only here, so its size and bytes can be read once this function has
    // returned.
    zip_close(archive);
    return path;
}

struct Unzip : ::testing::Test {
    // The first limit, 1 MiB, is the size beyond which a zip goes through 7-Zip; the second is how
    // long an extraction waits for a free slot.
    UnzipHandlerMixin handlers{ArchiveHelper::instance(), UnzipHandlerMixin::Limits{1 << 20, std::chrono::milliseconds(300)},
                               test::allowEverything};
    test::StepFixture steps;
    TempFolder temp;

    // Returns the text of the failure, or an empty string when the extraction succeeded, so
    // comparing with "" asserts success. The path returned by the handler is dropped.
    QString errorOf(const StepRequest &request) {
        try {
            awaitTask(handlers.handleUnzip(request));
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }
};

} // namespace

// Unsafe entries are left out one by one and do not fail the archive. The four names cover a step
// to the parent with either slash, an absolute path and a drive prefix.
TEST_F(Unzip, SkipsUnsafeNamesAndExtractsTheRestBesideTheArchive) {
    const QString archive = makeZip(temp.file("photos.zip"), {{"a.txt", "a"},
                                                              {"sub/", ""},
                                                              {"sub/b.txt", "b"},
                                                              {"../x", "x"},
                                                              {"/abs", "x"},
                                                              {"..\\x", "x"},
                                                              {"C:x", "x"}});
    const QByteArray zipBytes = readFile(archive);
    const QString result = awaitTask(handlers.handleUnzip(steps.request(archive, ActionType::unzip, "{}")));
    EXPECT_EQ(result, archive);
    // The comparison starts at the folder that holds the archive, so an entry ../x that escaped
    // from photos would show up here as an extra file.
    EXPECT_TRUE(treeIs(temp.path(), {{"photos.zip", file(zipBytes)},
                                     {"photos/a.txt", file("a")},
                                     {"photos/sub/b.txt", file("b")}}));
    // The whole archive yields one record, and its target is the folder created for it rather than
    // a single file.
    ASSERT_EQ(steps.records->size(), 1u);
    EXPECT_EQ(steps.records->back().targetPath, temp.file("photos"));

    // Custom target: the destination; without one, beside the archive again.
    awaitTask(handlers.handleUnzip(
        steps.request(archive, ActionType::unzip, R"({"targetMode":"custom"})", McpExecutionConfirmations::all(), temp.file("out"))));
    // A custom destination still gets a subfolder named after the archive.
    EXPECT_TRUE(QFileInfo::exists(temp.file("out/photos/a.txt")));
}

TEST_F(Unzip, RatioOfExactly1000PassesAndAboveIsRefusedBeforeAnyFolder) {
    // 5,000,000 zeros deflate to a little under 5000 bytes; an archive comment pads the archive
    // to exactly 5000 bytes, a ratio of exactly 1000.
    const qint64 size = 5000000;
    const qint64 bare = QFileInfo(makeZip(temp.file("bare.zip"), {{"z", QByteArray(size, '\0')}}, true)).size();
    // The padding below is 5000 minus this length, so the bare archive has to be shorter than 5000
    // bytes.
    ASSERT_LT(bare, size / 1000);
    const QByteArray padding(size / 1000 - bare, 'p');
    const qint64 length =
        QFileInfo(makeZip(temp.file("exact.zip"), {{"z", QByteArray(size, '\0')}}, true, padding)).size();
    ASSERT_EQ(size, length * 1000);
    EXPECT_EQ(errorOf(steps.request(temp.file("exact.zip"), ActionType::unzip, "{}")), "");
    EXPECT_EQ(QFileInfo(temp.file("exact/z")).size(), size);

    // One more zero with the same padding gives 5,000,001 / 5000 = 1000.0002. That is over the
    // limit, yet the message rounds it to 1000.0.
    const QString over = makeZip(temp.file("over.zip"), {{"z", QByteArray(size + 1, '\0')}}, true, padding);
    // The extra zero must not lengthen the deflated data: at 5001 bytes the ratio would be about
    // 999.8 and the archive would pass.
    ASSERT_EQ(QFileInfo(over).size(), length);
    EXPECT_TRUE(errorOf(steps.request(over, ActionType::unzip, "{}")).startsWith("Zip bomb detected: compression ratio 1000.0:1"));
    EXPECT_FALSE(QFileInfo::exists(temp.file("over")));
    // A refused extraction is logged too, as a failed one.
    EXPECT_EQ(steps.records->back().success, false);
}

TEST_F(Unzip, ExistingFolderSurvivesAFailureAndKeepsItsFilesOnMerge) {
    temp.write("photos/mine.txt", "mine");
    temp.write("photos/a.txt", "old");
    // Not an archive at all: the zip road fails after the pre-existing folder was seen.
    temp.write("photos.zip", "not a zip");
    // Cleaning up after a failure must not remove a folder that was there before the extraction
    // began.
    EXPECT_FALSE(errorOf(steps.request(temp.file("photos.zip"), ActionType::unzip, "{}")).isEmpty());
    const FileTree before{{"photos/mine.txt", file("mine")}, {"photos/a.txt", file("old")}};
    FileTree expected = before;
    expected["photos.zip"] = file("not a zip");
    EXPECT_TRUE(treeIs(temp.path(), expected));
    QFile::remove(temp.file("photos.zip"));

    makeZip(temp.file("photos.zip"), {{"a.txt", "new"}, {"b.txt", "b"}});
    McpExecutionConfirmations noOverwrite = McpExecutionConfirmations::all();
    // Without this permission a name that is already taken is skipped rather than treated as an
    // error: a.txt keeps "old", b.txt is added, and the record's message counts the one skipped
    // file.
    noOverwrite.allow_overwrite = false;
    const QByteArray zipBytes = readFile(temp.file("photos.zip"));
    awaitTask(handlers.handleUnzip(steps.request(temp.file("photos.zip"), ActionType::unzip, "{}", noOverwrite)));
    expected = before;
    expected["photos.zip"] = file(zipBytes);
    expected["photos/b.txt"] = file("b");
    EXPECT_TRUE(treeIs(temp.path(), expected));
    const OperationLog record = steps.records->back();
    EXPECT_EQ(record.message, "Skipped 1 existing files");

    // Undo takes out only what the extraction added.
    const UndoResult undone = awaitTask(handlers.undo(record));
    EXPECT_TRUE(undone.success) << undone.resultMessage.toStdString();
    expected.erase("photos/b.txt");
    EXPECT_TRUE(treeIs(temp.path(), expected));
}

// Replacing a file moves the original to the trash and notes its place in the record, and undo
// relies on that note. keep.txt is in no archive entry, so it has to survive both directions.
TEST_F(Unzip, OverwritingExtractionKeepsTheOriginalInTheTrashAndUndoPutsItBack) {
    temp.write("photos/a.txt", "mine");
    temp.write("photos/keep.txt", "keep");
    makeZip(temp.file("photos.zip"), {{"a.txt", "new"}, {"b.txt", "b"}});
    const QByteArray zipBytes = readFile(temp.file("photos.zip"));
    // allow_overwrite is among the granted confirmations.
    awaitTask(handlers.handleUnzip(steps.request(temp.file("photos.zip"), ActionType::unzip, "{}")));
    EXPECT_TRUE(treeIs(temp.path(), {{"photos.zip", file(zipBytes)},
                                     {"photos/a.txt", file("new")},
                                     {"photos/b.txt", file("b")},
                                     {"photos/keep.txt", file("keep")}}));

    const UndoResult undone = awaitTask(handlers.undo(steps.records->back()));
    EXPECT_TRUE(undone.success) << undone.resultMessage.toStdString();
    EXPECT_TRUE(treeIs(
        temp.path(),
        {{"photos.zip", file(zipBytes)}, {"photos/a.txt", file("mine")}, {"photos/keep.txt", file("keep")}}));

    // An original that left the trash meanwhile cannot come back: the undo says so.
    awaitTask(handlers.handleUnzip(steps.request(temp.file("photos.zip"), ActionType::unzip, "{}")));
    // The first undo restored the starting state, so this second extraction replaces a.txt again.
    // Its undoMeta is JSON whose "replaced" list gives the trash path of each original; deleting
    // that file makes the restoration impossible.
    const nlohmann::json meta = nlohmann::json::parse(steps.records->back().undoMeta.value().toStdString());
    ASSERT_EQ(meta.at("replaced").size(), 1u);
    QFile::remove(QString::fromStdString(meta.at("replaced")[0].at("trash").get<std::string>()));
    const UndoResult lost = awaitTask(handlers.undo(steps.records->back()));
    EXPECT_FALSE(lost.success);
}

// The limit is inclusive: ten extracted files can be undone, eleven cannot. Each count has its own
// archive name and therefore its own folder, so the files of the first round do not add to the
// second.
TEST_F(Unzip, UndoDeletesUpToTenEntriesAndRefusesEleven) {
    for (int count : {10, 11}) {
        std::vector<std::pair<QString, QByteArray>> entries;
        for (int i = 0; i < count; ++i) {
            entries.push_back({QStringLiteral("f%1").arg(i), "x"});
        }
        const QString archive = makeZip(temp.file(QStringLiteral("n%1.zip").arg(count)), entries);
        awaitTask(handlers.handleUnzip(steps.request(archive, ActionType::unzip, "{}")));
        const UndoResult undone = awaitTask(handlers.undo(steps.records->back()));
        EXPECT_EQ(undone.success, count == 10);
        if (count == 11) {
            EXPECT_EQ(undone.resultMessage,
                      "Target directory has too many items (11), deletion refused to prevent accidental data loss");
        }
    }
}

TEST_F(Unzip, LargeZipsAndOtherFormatsGoThroughSevenZip) {
    temp.write("d/a.txt", "hello");
    QByteArray noise(2 << 20, Qt::Uninitialized);
    // fillRange counts 32-bit words, hence the division by 4. The fixed seed gives the same noise
    // on each run, and random data hardly compresses, so the archives stay large.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    temp.write("d/b.bin", noise);
    // -mx0 stores without compression, so the zip exceeds 2 MiB and passes the handler's 1 MiB
    // limit. 7-Zip runs inside the temp folder, which keeps the entry names relative, as d/a.txt.
    ASSERT_EQ(runSevenZip({"a", "-tzip", "-mx0", "big.zip", "d"}, temp.path()), 0);
    ASSERT_EQ(runSevenZip({"a", "s.7z", "d"}, temp.path()), 0);
    for (const char *name : {"big.zip", "s.7z"}) {
        awaitTask(handlers.handleUnzip(steps.request(temp.file(name), ActionType::unzip, "{}")));
    }
    EXPECT_EQ(readFile(temp.file("big/d/a.txt")), "hello");
    EXPECT_EQ(readFile(temp.file("s/d/a.txt")), "hello");

    // The file holds a single letter and is no xz data, so the format in the message comes from
    // its extension.
    EXPECT_EQ(errorOf(steps.request(temp.write("a.xz", "x"), ActionType::unzip, "{}")), "Unsupported compression format: xz");
    ASSERT_EQ(runSevenZip({"a", "-pSECRET", "e.7z", "d"}, temp.path()), 0);
    // The expected text says that the password is wrong or that the archive needs one. The request
    // supplies none.
    EXPECT_EQ(errorOf(steps.request(temp.file("e.7z"), ActionType::unzip, "{}")), "密码错误或压缩文件需要密码");
    // A folder created for this extraction does not outlast its failure, unlike one that existed
    // before.
    EXPECT_FALSE(QFileInfo::exists(temp.file("e")));
}

// The permission is checked after the files have been extracted: the step fails and the archive
// stays, but the extracted files remain in p.
TEST_F(Unzip, DeletingTheArchiveNeedsItsFlag) {
    const QString archive = makeZip(temp.file("p.zip"), {{"a.txt", "a"}});
    EXPECT_EQ(errorOf(steps.request(archive, ActionType::unzip, R"({"postAction":"delete"})", McpExecutionConfirmations::none())),
              "MCP Policy Denied: deleting source after unzip requires allow_destructive=true");
    EXPECT_TRUE(QFileInfo::exists(archive));
    EXPECT_TRUE(QFileInfo::exists(temp.file("p/a.txt")));
}

TEST_F(Unzip, AThirdExtractionWaitsForASlotAndTimesOut) {
    // Two slots exist, and taking both by hand stands for two extractions in progress. Nothing
    // gives them back, so the next request waits the full 300 ms and fails before it creates a
    // folder.
    awaitTask(handlers._acquireUnzipSlot());
    awaitTask(handlers._acquireUnzipSlot());
    const QString archive = makeZip(temp.file("w.zip"), {{"a.txt", "a"}});
    EXPECT_EQ(errorOf(steps.request(archive, ActionType::unzip, "{}")),
              "Wait for unzip slot timed out, please retry or check if other unzip tasks are stuck");
    EXPECT_FALSE(QFileInfo::exists(temp.file("w")));

    // A released slot wakes the waiter.
    auto waiting = handlers.handleUnzip(steps.request(archive, ActionType::unzip, "{}"));
    // The task has already started and is waiting for a slot when the timer is set. The timer
    // fires in the event loop that awaitTask runs, and 50 ms lies well within the 300 ms wait.
    QTimer::singleShot(50, [this] { handlers._releaseUnzipSlot(); });
    awaitTask(std::move(waiting));
    EXPECT_TRUE(QFileInfo::exists(temp.file("w/a.txt")));
    // Two slots were taken by hand, one was released, and the extraction took that one and gave it
    // back when it ended, which leaves one. A count of two would mean that the handler kept its
    // slot.
    EXPECT_EQ(handlers.activeUnzipSlots(), 1);
}
