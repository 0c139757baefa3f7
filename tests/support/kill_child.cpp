#include "support/kill_child.h"

#include "support/test_environment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace quillmarsh::test {
namespace {

// For a process ended by a signal, QProcess keeps the signal's number as its exit code.
bool diedOf(const QProcess &child, int signal) {
    return child.exitStatus() == QProcess::CrashExit && child.exitCode() == signal;
}

void expectEndedWell(QProcess &child, const QByteArray &outputSoFar) {
    EXPECT_TRUE(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        << "the child ended by itself before its kill, "
        << (child.exitStatus() == QProcess::CrashExit ? "by signal " : "with exit code ") << child.exitCode()
        << ":\n"
        << outputSoFar.toStdString() << child.readAllStandardOutput().toStdString()
        << child.readAllStandardError().toStdString();
}

} // namespace

bool killChildAtRandom(const QString &gtestFilter, const QHash<QString, QString> &environment,
                       const QByteArray &ready, std::mt19937 &random, int latestMicros,
                       const std::function<bool()> &workBegun) {
    QProcess child;
    QProcessEnvironment childEnvironment = QProcessEnvironment::systemEnvironment();
    for (auto entry = environment.cbegin(); entry != environment.cend(); ++entry) {
        childEnvironment.insert(entry.key(), entry.value());
    }
    // A killed child never removes its own data folder: it makes it inside this process's one.
    const QString childTemporaries = TestEnvironment::root() + QStringLiteral("/killed-children");
    QDir().mkpath(childTemporaries);
    childEnvironment.insert(QStringLiteral("TMPDIR"), childTemporaries);
    child.setProcessEnvironment(childEnvironment);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + gtestFilter});
    QByteArray output;
    while (!output.contains(ready) && child.waitForReadyRead(30000)) {
        output += child.readAllStandardOutput();
    }
    EXPECT_TRUE(output.contains(ready)) << output.toStdString();
    if (workBegun) {
        const QDeadlineTimer patience(30000);
        // Each look waits a millisecond for the child to end.
        while (!workBegun() && !child.waitForFinished(1) && !patience.hasExpired()) {
        }
    }
    std::uniform_int_distribution<int> moment(0, latestMicros);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
    // A child that has already ended (and one already reaped while the test looked for its work)
    // is no kill, however it ended.
    if (child.state() == QProcess::NotRunning || child.waitForFinished(0)) {
        expectEndedWell(child, output);
        return false;
    }
    child.kill();
    EXPECT_TRUE(child.waitForFinished(30000));
    // The child may still have ended by itself between the look and the kill: only a death by
    // this kill's signal counts.
    if (diedOf(child, SIGKILL)) {
        return true;
    }
    expectEndedWell(child, output);
    return false;
}

} // namespace quillmarsh::test
