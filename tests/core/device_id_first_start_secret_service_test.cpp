// Runs against the private Secret Service that the test wrapper starts, whose store is empty.
#include "core/device_info_helper.h"

#include "platform/host_name.h"
#include "platform/secure_store.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

using namespace quillmarsh;

TEST(DeviceInfoHelper, FirstStartStoresTheCandidateBuiltFromUserAndHost) {
    qputenv("USERNAME", "alice");
    const QString expected = "alice@" + platform::hostName() + "_linux";

    EXPECT_EQ(QCoro::waitFor(DeviceInfoHelper::getDeviceId()), expected);
    EXPECT_EQ(QCoro::waitFor(platform::SecureStore::read("device_id")), expected);
}
