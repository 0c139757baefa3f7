// Names at the file system's 255-byte limit: every step that adds a suffix to a name makes a
// name that still fits, the suffix kept whole.
#include "platform/path_rules.h"
#include "services/actions/delete_compress_handler_mixin.h"
#include "services/actions/file_step_fixture.h"
#include "services/actions/misc_handler_mixin.h"
#include "services/actions/move_handler_mixin.h"

#include <QFileInfo>
#include <QSet>

namespace quillmarsh {
namespace {

using test::FileStepFixture;
using test::readFile;

// 251 bytes of name and ".pdf": exactly the limit.
const QString kStem = QString(251, u'n');
// No byte is spare: adding "(1)" to the whole name would make 258, so a step has to shorten the
// stem by at least three letters first.
const QString kName = kStem + QStringLiteral(".pdf");

class LongNameTest : public FileStepFixture {
protected:
    MoveHandlerMixin mover{executor, protection()};
    MiscHandlerMixin renamer{executor, protection()};
    DeleteCompressHandlerMixin compressor{executor, protection()};

    // The length is measured in UTF-8 bytes, which the file system counts, not in QChars. The last
    // check proves that the returned path was really written.
    static void expectFits(const QString &path, const QString &suffix) {
        const QString name = path_rules::baseName(path);
        EXPECT_LE(name.toUtf8().size(), 255) << name.toStdString();
        EXPECT_TRUE(name.endsWith(suffix)) << name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }
};

TEST_F(LongNameTest, ConflictSuffixesOfAMoveFit) {
    const struct {
        ConflictResolution strategy;
        QStringList suffixes;
    } cases[] = {{ConflictResolution::rename, {u"(1).pdf"_qs, u"(2).pdf"_qs}},
                 {ConflictResolution::version, {u"_V1.pdf"_qs, u"_V2.pdf"_qs}}};
    for (const auto &c : cases) {
        const QString out = dir.mkdir(u"out-%1"_qs.arg(int(c.strategy)));
        dir.write(path_rules::join(u"out-%1"_qs.arg(int(c.strategy)), kName), "old");
        QSet<QString> written;
        // The second round meets both the old file and the first round's result, so it must find
        // its number among names already shortened. "(2).pdf" takes 7 bytes, which leaves at most
        // 248 for the stem.
        for (const QString &suffix : c.suffixes) {
            // The move took the previous source away, so each round writes it anew; the suffix as
            // content tells the results apart.
            const QString file = dir.write(u"in/"_qs + kName, suffix.toUtf8());
            const QString target = QCoro::waitFor(
                mover.handleMove(request(file, action(ActionType::moveFile, out, std::nullopt, c.strategy)), false));
            expectFits(target, suffix);
            EXPECT_EQ(readFile(target), suffix.toUtf8());
            written << target;
        }
        // A set drops duplicates, so two moves that gave the same path would leave one entry
        // instead of two.
        EXPECT_EQ(written.size(), c.suffixes.size());
        EXPECT_EQ(readFile(path_rules::join(out, kName)), "old");
    }
}

TEST_F(LongNameTest, RenameIntoATakenLongNameFits) {
    dir.write(u"r/"_qs + kName, "old");
    const QString file = dir.write("r/short.pdf", "new");
    ActionItem item = action(ActionType::renameFile);
    // The template has no extension; the ".pdf" expected below comes from the renamed file itself.
    item.renameTemplate = kStem;
    const QString target = QCoro::waitFor(renamer.handleRename(request(file, item)));
    expectFits(target, u"(1).pdf"_qs);
    EXPECT_EQ(readFile(target), "new");
}

TEST_F(LongNameTest, CompressOfALongNameFitsWithItsTemporaryAndItsConflictSuffix) {
    const QString file = dir.write(u"c/"_qs + kName, "content");
    // A folder name of 255 letters leaves no room for ".zip" either, and has no extension to drop.
    const QString folder = dir.mkdir(u"c/"_qs + QString(255, u'f'));
    dir.write(u"c/"_qs + QString(255, u'f') + u"/inside.txt"_qs, "x");
    McpExecutionConfirmations granted = McpExecutionConfirmations::all();
    const ExecutionContext context = ExecutionContext::normal(granted, std::nullopt);
    const struct {
        QString source;
        QString suffix;
    } cases[] = {{file, u".zip"_qs}, {file, u"(1).zip"_qs}, {folder, u".zip"_qs}, {folder, u"(1).zip"_qs}};
    // The order counts: the second run for a source gets "(1)" because the first run's archive
    // still holds the plain name.
    for (const auto &c : cases) {
        const QString archive = QCoro::waitFor(
            compressor.handleCompress(request(c.source, action(ActionType::compress), context)));
        expectFits(archive, c.suffix);
    }
    EXPECT_EQ(readFile(file), "content");
}

} // namespace
} // namespace quillmarsh
