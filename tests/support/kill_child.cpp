#include "support/kill_child.h"

#include "support/test_environment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace quillmarsh::test {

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
    child.kill();
    // A child that was seen ending while the test looked for its work is already reaped: waiting
    // for it again answers false, though nothing is wrong.
    EXPECT_TRUE(child.state() == QProcess::NotRunning || child.waitForFinished(30000));
    if (child.exitStatus() == QProcess::CrashExit) {
        return true;
    }
    // The child ended by itself before the kill: no kill, but it must have ended well.
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString()
                                   << child.readAllStandardError().toStdString();
    return false;
}

} // namespace quillmarsh::test
