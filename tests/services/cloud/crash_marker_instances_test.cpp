// A marker of a second running instance of the program belongs to an operation still going
// on: the check run by another process of this executable keeps it, and reports the markers
// of dead processes and of other programs.
#include "services/cloud/crash_markers.h"

#include "platform/process_identity.h"
#include "support/test_environment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>

using namespace quillmarsh;

namespace {

constexpr const char *kChildFolderVariable = "QUILLMARSH_MARKER_CHECK_FOLDER";

// Runs only in the child started below: the check as a second process of this program does it.
TEST(CrashMarkerChild, ChecksTheFolderItIsGiven) {
    const QString folder = qEnvironmentVariable(kChildFolderVariable);
    if (folder.isEmpty()) {
        GTEST_SKIP() << "runs only as the child of CrashMarkers.AMarkerOfAnotherRunningInstanceIsKept";
    }
    const CrashMarkers markers(folder, [] { return QStringLiteral("1.0.0"); });
    markers.checkPreviousCrash([](const CrashMarkers::Leftover &leftover) {
        std::printf("LEFTOVER %s\n", leftover.scope.toUtf8().constData());
    });
    std::fflush(stdout);
}

void writeMarker(const QString &folder, const char *scope, qint64 pid) {
    QFile file(folder + "/" + scope + ".marker");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(nlohmann::ordered_json{{"scope", scope}, {"pid", pid}}.dump()));
}

TEST(CrashMarkers, AMarkerOfAnotherRunningInstanceIsKept) {
    const test::TempFolder root;
    const QString folder = root.mkdir("crash_markers");
    QProcess otherProgram;
    otherProgram.start("/bin/sleep", {"120"});
    ASSERT_TRUE(otherProgram.waitForStarted(30000));
    writeMarker(folder, "this_test", platform::currentProcessId());
    writeMarker(folder, "dead", 2147483647);
    writeMarker(folder, "other_program", otherProgram.processId());

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildFolderVariable, folder);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CrashMarkerChild.*"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString printed = QString::fromUtf8(child.readAllStandardOutput());
    otherProgram.kill();
    otherProgram.waitForFinished(30000);

    EXPECT_EQ(child.exitCode(), 0) << printed.toStdString();
    EXPECT_TRUE(printed.contains("LEFTOVER dead\n")) << printed.toStdString();
    EXPECT_TRUE(printed.contains("LEFTOVER other_program\n")) << printed.toStdString();
    EXPECT_FALSE(printed.contains("LEFTOVER this_test")) << printed.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"this_test.marker"});
}

} // namespace
