// "launch" that cannot start the window process says why and exits with 1.
#include "support/host_process.h"
#include "support/test_environment.h"

#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quillmarsh;

TEST(Launch, AFailedStartIsReportedWithItsReason) {
    // A copy of the executable that stops being executable while its ping waits for an answer.
    const test::TempFolder folder;
    const QString copy = test::copyOfHost(folder.path(), {QStringLiteral("app.so")});

    // A listener that never answers, so the ping runs into its 2 s time-out.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress(QStringLiteral("127.0.0.1")), 19527));
    QProcess launch;
    QEventLoop loop;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        silent.nextPendingConnection();
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    });
    QObject::connect(&launch, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    launch.start(copy, {QStringLiteral("launch")});
    loop.exec();

    ASSERT_EQ(launch.state(), QProcess::NotRunning);
    EXPECT_EQ(launch.exitCode(), 1);
    const QByteArray out = launch.readAllStandardOutput();
    EXPECT_TRUE(out.startsWith(
        R"({"ok":false,"error":{"code":"LAUNCH_FAILED","message":"Failed to start Quillmarsh: )"))
        << out.toStdString();
    EXPECT_TRUE(out.endsWith("\"}}\n"));
}
