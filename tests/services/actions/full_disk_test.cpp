// Steps that fill the disk they write to: an extraction names the cause, and a move or copy takes
// away the folders it made for its target. The small disk is a file system in memory, mounted in
// a child process of this test program that has a mount namespace of its own.
#include "platform/error_description.h"
#include "platform/zip_writer.h"
#include "services/actions/archive_helper.h"
#include "services/actions/file_step_fixture.h"
#include "services/actions/move_handler_mixin.h"
#include "services/actions/unzip_handler_mixin.h"
#include "support/private_mounts.h"

#include <QDir>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cerrno>

namespace quillmarsh {
namespace {

const char *const kChildVariable = "QUILLMARSH_FULL_DISK_CHILD";
constexpr int64_t kDiskBytes = 256 * 1024;

QByteArray incompressibleBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

class FullDiskTest : public test::FileStepFixture {
protected:
    MoveHandlerMixin moves{executor, protection()};
    UnzipHandlerMixin extractions{ArchiveHelper::instance(), protection()};
};

TEST_F(FullDiskTest, WritingPastTheEndNamesTheCauseAndLeavesNoFolderBehind) {
    // Started by the test below in its namespace; in a normal run there is no small disk.
    if (qEnvironmentVariable(kChildVariable).isEmpty()) {
        return;
    }
    const QString disk = dir.mkdir(QStringLiteral("small"));
    test::mountSmallFileSystem(disk, kDiskBytes);
    const QByteArray big = incompressibleBytes(2 * kDiskBytes);
    const QString source = dir.write(QStringLiteral("free/big.bin"), big);
    const QString archive = dir.file(QStringLiteral("free/pack.zip"));
    {
        platform::ZipWriter writer(archive);
        writer.addFile(source, QStringLiteral("big.bin"));
        writer.close();
    }
    const QString noSpace = platform::errorDescription(ENOSPC);
    const auto diskContent = [&] {
        return QDir(disk).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(u' ');
    };

    ActionItem extract = action(ActionType::unzip, disk, QStringLiteral(R"({"targetMode":"custom"})"));
    const QString extractionFailure = failureOf(extractions.runStep(request(archive, extract)));
    EXPECT_TRUE(extractionFailure.contains(noSpace)) << extractionFailure.toStdString();
    EXPECT_EQ(diskContent(), QString());

    for (const ActionType type : {ActionType::copyFile, ActionType::moveFile}) {
        SCOPED_TRACE(enumName(type).toStdString());
        const QString failure =
            failureOf(moves.runStep(request(source, action(type, disk + QStringLiteral("/made/deeper")))));
        EXPECT_TRUE(failure.contains(noSpace)) << failure.toStdString();
        EXPECT_EQ(diskContent(), QString());
        EXPECT_EQ(test::readFile(source), big);
    }
}

TEST(FullDisk, StepsThatFillTheDiskSayWhyAndTidyUp) {
    test::expectPassesWithPrivateMounts(QStringLiteral("FullDiskTest.*"), kChildVariable);
}

} // namespace
} // namespace quillmarsh
