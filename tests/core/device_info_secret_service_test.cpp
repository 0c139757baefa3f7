// Runs against the private Secret Service that the test wrapper starts.
#include "core/device_info_helper.h"

#include "platform/host_name.h"
#include "platform/secure_store.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

using namespace quillmarsh;
using platform::SecureStore;

TEST(DeviceInfoHelper, AStoredDeviceIdWinsOverTheCandidateAndIsKeptForTheProcess) {
    QCoro::waitFor(SecureStore::write("device_id", "id-from-an-earlier-start"));
    EXPECT_EQ(QCoro::waitFor(DeviceInfoHelper::getDeviceId()), "id-from-an-earlier-start");

    // Held in memory: later changes to the store do not show in this process.
    QCoro::waitFor(SecureStore::remove("device_id"));
    EXPECT_EQ(QCoro::waitFor(DeviceInfoHelper::getDeviceId()), "id-from-an-earlier-start");
}

TEST(DeviceInfoHelper, DeviceNameNamesHostAndSystem) {
    const QString name = QCoro::waitFor(DeviceInfoHelper::getDeviceName());
    EXPECT_TRUE(name.startsWith(platform::hostName() + " (linux ")) << name.toStdString();
    EXPECT_TRUE(name.endsWith(")"));
}
