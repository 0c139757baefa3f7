// Account and sync endpoints through the client against the local stand-in.
#include "core/device_info_helper.h"
#include "data/services/api/api_error.h"
#include "data/services/api/auth_api.h"
#include "data/services/api/sync_api.h"
#include "support/local_cloud_fixture.h"

using namespace quillmarsh;

namespace {

// Runs the account and sync endpoints end to end against a local server that keeps accounts,
// devices and items. A test obtains a one-time code, exchanges it for a token and stores that
// token in the client, whose later calls are then made as that account and device. Switching the
// stored token is therefore how a test changes who is calling. The checks cover single use of
// codes, refusal after a device or account is removed, separation of data between accounts, and
// ids that contain URL characters.
class AccountTest : public test::LocalCloudFixture {
protected:
    // Exchanges a fresh code of the named account for this device and keeps the sign-in.
    AuthResult signIn(const QString &name, const QString &deviceId) {
        const QString code = signInCode(name);
        const AuthResult result =
            test::awaitTask(AuthApi().loginWithWechat(code, deviceId, "pc " + deviceId, "1.0.0"));
        keep(result.accessToken);
        return result;
    }

    void keep(const QString &token) {
        test::awaitTask(
            ApiClient::instance().saveTokens(token, token, QDateTime::currentDateTime().addDays(15)));
    }

    // Reduces a device listing to a status: 200 on success, the error's status otherwise, and -1
    // for a failure without any HTTP answer, such as a lost connection.
    int statusOf(QCoro::Task<QList<DeviceInfo>> task) {
        try {
            test::awaitTask(std::move(task));
        } catch (const ApiError &error) {
            return error.statusCode().value_or(-1);
        }
        return 200;
    }

    QString thisDevice() { return test::awaitTask(DeviceInfoHelper::getDeviceId()); }
};

TEST_F(AccountTest, ACodeFromTheSignInPageSignsInOnceAndListsTheDevice) {
    const QUrl redirect = signInThroughPage(QStringLiteral("alice"), QStringLiteral("quillmarsh_42"));
    EXPECT_EQ(redirect.adjusted(QUrl::RemoveQuery).toString(),
              server->apiBaseUrl() + "/auth/wechat/callback");
    // The state must come back unchanged, since it is what ties the redirect to the sign-in that
    // was started.
    EXPECT_EQ(QUrlQuery(redirect).queryItemValue("state"), "quillmarsh_42");
    const QString code = QUrlQuery(redirect).queryItemValue("code");
    ASSERT_FALSE(code.isEmpty());

    const AuthResult result =
        test::awaitTask(AuthApi().loginWithWechat(code, thisDevice(), "my pc", "1.0.0"));
    EXPECT_FALSE(result.accessToken.isEmpty());
    ASSERT_TRUE(result.expiresAt.has_value());
    EXPECT_GT(*result.expiresAt, DateTime::now().addSecs(14 * 24 * 3600));
    EXPECT_GT(result.user.id, 0);

    // Parsed into an ordered type so that the comparison below also covers the order in which the
    // keys were sent.
    const nlohmann::ordered_json sent =
        nlohmann::ordered_json::parse(requestsTo("/api/v1/auth/wechat").back().body.toStdString());
    std::vector<std::string> keys;
    for (const auto &entry : sent.items()) {
        keys.push_back(entry.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"code", "deviceId", "deviceName", "clientVersion", "clientType",
                                              "channel"}));
    EXPECT_EQ(sent["clientType"], "linux");

    // The code was used up by the sign-in above, so a second exchange must fail even with the same
    // device.
    try {
        test::awaitTask(AuthApi().loginWithWechat(code, thisDevice(), "my pc", "1.0.0"));
        FAIL() << "a code is good for one sign-in";
    } catch (const ApiError &error) {
        EXPECT_EQ(error.statusCode(), 400);
        EXPECT_TRUE(error.message().contains("invalid_grant"));
    }

    // The exchange does not store the token by itself; without this step the device request would
    // carry none.
    keep(result.accessToken);
    const QList<DeviceInfo> devices = test::awaitTask(AuthApi().getDevices());
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices[0].deviceId, thisDevice());
    EXPECT_EQ(devices[0].name, "my pc");

    const VerifyResult verified = test::awaitTask(AuthApi().verifyToken(thisDevice()));
    EXPECT_TRUE(verified.valid);
    ASSERT_TRUE(verified.user.has_value());
    EXPECT_EQ(verified.user->id, result.user.id);
    // Without a device id the request has no body at all, not an empty JSON object.
    test::awaitTask(AuthApi().verifyToken());
    EXPECT_TRUE(requestsTo("/api/v1/auth/verify").back().body.isEmpty());
}

TEST_F(AccountTest, ARemovedDeviceAndASignedOutDeviceAreRefused) {
    const AuthResult tablet = signIn(QStringLiteral("bob"), QStringLiteral("tablet"));
    // Replaces the stored token, so the listing and removal below are done from this device. The
    // tablet's token survives only in the local variable.
    signIn(QStringLiteral("bob"), thisDevice());
    QList<DeviceInfo> devices = test::awaitTask(AuthApi().getDevices());
    ASSERT_EQ(devices.size(), 2);
    // Picks the entry by device id, so the test does not depend on the order of the list.
    const DeviceInfo removed = devices[0].deviceId == "tablet" ? devices[0] : devices[1];
    test::awaitTask(AuthApi().deleteDevice(removed.id));
    EXPECT_EQ(test::awaitTask(AuthApi().getDevices()).size(), 1);

    // Calls as the removed tablet again: its token had worked until then and must be refused now.
    keep(tablet.accessToken);
    EXPECT_EQ(statusOf(AuthApi().getDevices()), 401);

    signIn(QStringLiteral("bob"), thisDevice());
    test::awaitTask(AuthApi().logout(thisDevice()));
    EXPECT_EQ(statusOf(AuthApi().getDevices()), 401);
}

TEST_F(AccountTest, RemovingTheAccountRemovesItsData) {
    const AuthResult first = signIn(QStringLiteral("carol"), thisDevice());
    test::awaitTask(SyncApi().upload("common_dir", "d1", {{"path", "/home/carol"}}));
    test::awaitTask(AuthApi().deleteAccount());
    EXPECT_EQ(statusOf(AuthApi().getDevices()), 401);

    // Signing in under the same name creates a new account with a new id, so the earlier item must
    // not reappear.
    const AuthResult again = signIn(QStringLiteral("carol"), thisDevice());
    EXPECT_NE(again.user.id, first.user.id);
    EXPECT_TRUE(test::awaitTask(SyncApi().list("common_dir")).isEmpty());
}

TEST_F(AccountTest, SyncIsKeptPerAccountAndAnIdStaysOneSegment) {
    signIn(QStringLiteral("dora"), thisDevice());
    const nlohmann::ordered_json payload = {{"name", "Images"}, {"extensions", {"png", "jpg"}}};
    test::awaitTask(SyncApi().upload("file_type_group", "plain", payload));
    // These ids would change the URL if inserted raw: "/" adds a segment, "?" starts the query and
    // ".." climbs a level. "a" is what a cut-off "a/b?c" would hit by mistake.
    for (const char *id : {"a/b?c", "..", "a"}) {
        test::awaitTask(SyncApi().upload("file_type_group", id, {{"n", id}}));
    }
    // A batch can succeed in part: "b1" is stored, while "b2" is counted as failed because its
    // payload is text.
    const UploadBatchResult batch = test::awaitTask(
        SyncApi().uploadBatch("file_type_group", {{{"id", "b1"}, {"payload", {{"n", 1}}}},
                                                  {{"id", "b2"}, {"payload", "not an object"}}}));
    EXPECT_EQ(batch.successCount, 1);
    EXPECT_EQ(batch.failCount, 1);

    test::awaitTask(SyncApi().delete_("a/b?c"));
    EXPECT_THROW(test::awaitTask(SyncApi().delete_("..")), ApiError) << "\"..\" would name the parent path";
    EXPECT_TRUE(requestsTo("/api/v1/sync/delete/a/b?c").size() == 1u);
    // The lookup above uses the decoded path; the raw one shows that "/" went out as %2F and "?"
    // as %3F, so the id stayed one segment.
    EXPECT_TRUE(requestsTo("/api/v1/sync/delete/a/b?c").front().rawPath.endsWith("/a%2Fb%3Fc"));

    QStringList ids;
    for (const SyncDataItem &item : test::awaitTask(SyncApi().list("file_type_group"))) {
        ids << item.id;
        if (item.id == "plain") {
            EXPECT_EQ(item.payload, payload);
        }
    }
    // Upload order without "a/b?c", which was deleted, and "b2", which was never stored. That "a"
    // is still there shows the deletion hit the full id.
    EXPECT_EQ(ids, (QStringList{"plain", "..", "a", "b1"}));

    signIn(QStringLiteral("erin"), thisDevice());
    EXPECT_TRUE(test::awaitTask(SyncApi().list("file_type_group")).isEmpty());
}

} // namespace
