// No Secret Service can be reached in this process: the session bus address points nowhere.
#include "core/app_logger.h"
#include "core/device_info_helper.h"
#include "support/test_environment.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDirIterator>
#include <QThread>
#include <gtest/gtest.h>

using namespace quillmarsh;

TEST(DeviceInfoHelper, FallsBackToATimeBasedIdThatIsNeitherHeldNorStoredInAFile) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + test::TestEnvironment::root() + "/no-bus").toUtf8());
    qputenv("USERNAME", "fallback-user");
    QCoro::waitFor(AppLogger::init());

    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QString first = QCoro::waitFor(DeviceInfoHelper::getDeviceId());
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(first.startsWith("device_")) << first.toStdString();
    const qint64 millis = first.mid(7).toLongLong();
    EXPECT_GE(millis, before);
    EXPECT_LE(millis, after);

    QThread::msleep(5);
    EXPECT_NE(QCoro::waitFor(DeviceInfoHelper::getDeviceId()), first) << "a fallback value is never held";

    const QString log = QString::fromUtf8(test::readFile(AppLogger::instance()->currentLogFile()));
    EXPECT_TRUE(log.contains("ERROR [DeviceInfo] UID=- | 获取设备ID失败\n"));

    // The candidate went nowhere else: no plain-file fallback under the test's home or data folder.
    QDirIterator files(test::TestEnvironment::root(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        EXPECT_FALSE(test::readFile(path).contains("fallback-user")) << path.toStdString();
    }
}
