/*
 * Runs a test of this program again inside new user and mount namespaces, and offers the mounts
 * such a test needs. expectPassesWithPrivateMounts first has privateMountsUnavailable try the same
 * unshare options on a trivial command, skips when that fails, and otherwise judges the child by
 * its exit and its output. The mount functions call the system directly and report its error text.
 */
#include "support/private_mounts.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/mount.h>

namespace quillmarsh::test {

namespace {

// Shared by the probe and the real child, so that the probe's answer holds for both. Mapping to
// root gives the right to mount inside the namespace, and private propagation keeps those mounts
// from reaching the parent's.
const QStringList kNamespaceOptions{QStringLiteral("--user"), QStringLiteral("--map-root-user"),
                                    QStringLiteral("--mount"), QStringLiteral("--propagation"),
                                    QStringLiteral("private")};

QString unshareProgram() {
    return QStandardPaths::findExecutable(QStringLiteral("unshare"));
}

// Why such a child cannot be started here; none when it can.
std::optional<QString> privateMountsUnavailable() {
    const QString unshare = unshareProgram();
    if (unshare.isEmpty()) {
        return QStringLiteral("the unshare program (util-linux) is not installed");
    }
    QProcess probe;
    // The command does nothing and succeeds, so a failure comes from setting up the namespaces.
    probe.start(unshare, kNamespaceOptions + QStringList{QStringLiteral("true")});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0) {
        return QStringLiteral("this machine gives no user and mount namespace: ") +
               QString::fromLocal8Bit(probe.readAllStandardError()).trimmed();
    }
    return std::nullopt;
}

} // namespace

void expectPassesWithPrivateMounts(const QString &gtestFilter, const char *childVariable) {
    if (const std::optional<QString> why = privateMountsUnavailable()) {
        // GTEST_SKIP returns from this function only: the test is marked as skipped, but the
        // caller's lines after the call still run.
        GTEST_SKIP() << "needs a mount namespace of its own, but " << why->toStdString();
    }
    QProcess child;
    QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
    childEnvironment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    child.setProcessEnvironment(childEnvironment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(unshareProgram(),
                kNamespaceOptions + QStringList{QCoreApplication::applicationFilePath(),
                                                QStringLiteral("--gtest_filter=") + gtestFilter});
    ASSERT_TRUE(child.waitForFinished(240000)) << "the child did not finish";
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // An exit code of 0 is not enough, as a filter that matches no test or a child test that skips
    // itself also gives 0. Only the summary line shows that one test ran and passed.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

void bindMount(const QString &from, const QString &to) {
    // MS_REC takes along whatever is mounted below the source folder. A failed ASSERT leaves only
    // this function, so the calling test goes on unless it checks for a fatal failure.
    ASSERT_EQ(::mount(QFile::encodeName(from).constData(), QFile::encodeName(to).constData(), nullptr,
                      MS_BIND | MS_REC, nullptr),
              0)
        << "bind " << from.toStdString() << " at " << to.toStdString() << ": " << std::strerror(errno);
}

void mountSmallFileSystem(const QString &folder, int64_t bytes) {
    // For example, 1048576 gives "size=1048576"; tmpfs rounds the limit up to whole pages.
    const std::string options = "size=" + std::to_string(bytes);
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.c_str()), 0)
        << "tmpfs at " << folder.toStdString() << ": " << std::strerror(errno);
}

void mountOverlay(const QString &lower, const QString &upper, const QString &work, const QString &folder) {
    // overlayfs needs the upper and work folders on the same file system, as it prepares files in
    // work and then moves them into upper.
    const QByteArray options = "lowerdir=" + QFile::encodeName(lower) + ",upperdir=" + QFile::encodeName(upper) +
                               ",workdir=" + QFile::encodeName(work);
    ASSERT_EQ(::mount("overlay", QFile::encodeName(folder).constData(), "overlay", 0, options.constData()), 0)
        << "overlay at " << folder.toStdString() << ": " << std::strerror(errno);
}

} // namespace quillmarsh::test
