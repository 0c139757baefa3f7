// Decoding of the account and sync answers: strict where the record demands, nothing partly returned.
#include "data/services/api/api_json.h"
#include "data/services/api/auth_records.h"
#include "data/services/api/sync_records.h"

#include <gtest/gtest.h>

using namespace quillmarsh;
using Json = nlohmann::ordered_json;

namespace {

// Feeds hand-written JSON to the record decoders and checks which deviations are tolerated and
// which raise ApiDecodeError. Tolerance differs by field: an optional value may be absent or null,
// and some dates may be unreadable, while a required key or a wrong type fails the whole record.
// The parse helper only turns text into JSON; the decoding under test happens in fromJson and in
// the list check.
Json parse(const char *text) {
    return Json::parse(text);
}

TEST(AuthRecords, SignInAnswerTakesEitherTokenKeyAndALenientExpiry) {
    const AuthResult snake = AuthResult::fromJson(parse(R"({"access_token":"t1","user":{"id":7}})"));
    EXPECT_EQ(snake.accessToken, "t1");
    EXPECT_FALSE(snake.expiresAt.has_value());
    // An unreadable expiry becomes no expiry, so that a sign-in does not fail over it. An id in
    // text form is converted to a number.
    const AuthResult malformed = AuthResult::fromJson(
        parse(R"({"accessToken":"t2","expiresAt":"soon","user":{"id":"42"},"isNewUser":true})"));
    EXPECT_EQ(malformed.accessToken, "t2");
    EXPECT_FALSE(malformed.expiresAt.has_value());
    EXPECT_EQ(malformed.user.id, 42);
    const AuthResult utc = AuthResult::fromJson(
        parse(R"({"accessToken":"t","expiresAt":"2030-01-02T03:04:05.006Z","user":{"id":1}})"));
    ASSERT_TRUE(utc.expiresAt.has_value());
    // The fraction .006 has to arrive as 6 milliseconds, and the trailing Z has to be read as UTC.
    EXPECT_EQ(utc.expiresAt->toQDateTime().toUTC(), QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5, 6), Qt::UTC));

    // In order: no token, no user, a token that is a number, an id that is not numeric, an id with
    // a fraction, and a list where an object is needed.
    for (const char *bad :
         {R"({"user":{"id":1}})", R"({"accessToken":"t"})", R"({"accessToken":5,"user":{"id":1}})",
          R"({"accessToken":"t","user":{"id":"alice"}})", R"({"accessToken":"t","user":{"id":1.5}})",
          R"([])"}) {
        EXPECT_THROW(AuthResult::fromJson(parse(bad)), ApiDecodeError) << bad;
    }
}

TEST(AuthRecords, UserAndVerifyAnswerDefaults) {
    const UserInfo user =
        UserInfo::fromJson(parse(R"({"id":3,"email":null,"createdAt":"x","registerType":"wechat"})"));
    EXPECT_EQ(user.id, 3);
    EXPECT_FALSE(user.email.has_value());
    EXPECT_FALSE(user.createdAt.has_value());
    EXPECT_EQ(user.registerType, "wechat");
    // Null counts as absent above, but a present value of the wrong type is refused.
    EXPECT_THROW(UserInfo::fromJson(parse(R"({"id":3,"email":5})")), ApiDecodeError);

    const VerifyResult empty = VerifyResult::fromJson(parse("{}"));
    EXPECT_FALSE(empty.valid);
    EXPECT_FALSE(empty.user.has_value());
    EXPECT_TRUE(VerifyResult::fromJson(parse(R"({"valid":true,"user":{"id":"9"},"accessToken":"n"})"))
                    .user.has_value());
    // Text is not converted to a boolean, so "true" in quotes fails instead of counting as valid.
    EXPECT_THROW(VerifyResult::fromJson(parse(R"({"valid":"true"})")), ApiDecodeError);
}

TEST(AuthRecords, DeviceNameFallsBackAndAMalformedLoginTimeFails) {
    // The name is taken from "deviceName" when "name" is absent; with neither, decoding fails, as
    // the last check shows.
    const DeviceInfo device = DeviceInfo::fromJson(
        parse(R"({"id":"5","deviceName":"pc","lastLoginAt":"2024-05-01T09:15:02.318Z","lastLoginIp":null})"));
    EXPECT_EQ(device.name, "pc");
    EXPECT_FALSE(device.deviceId.has_value());
    // Stricter than the user's createdAt, where the same kind of bad date just becomes empty.
    EXPECT_THROW(DeviceInfo::fromJson(parse(R"({"id":"5","name":"pc","lastLoginAt":"yesterday"})")),
                 ApiDecodeError);
    // A device id must be text, unlike the user id, which is accepted as number or text.
    EXPECT_THROW(DeviceInfo::fromJson(parse(R"({"id":5,"name":"pc","lastLoginAt":"2024-05-01T09:15:02Z"})")),
                 ApiDecodeError);
    EXPECT_THROW(DeviceInfo::fromJson(parse(R"({"id":"5","lastLoginAt":"2024-05-01T09:15:02Z"})")),
                 ApiDecodeError);
}

TEST(SyncRecords, ItemIdInTextFormAndDefaults) {
    // Both dates are required, so they are shared by the inputs that should get past that check.
    const char *dates = R"("createdAt":"2024-05-01T09:15:02Z","updatedAt":"2024-05-02T09:15:02Z")";
    const SyncDataItem numbered =
        SyncDataItem::fromJson(Json::parse(std::string("{\"id\":12,\"dataType\":\"x\",") + dates + "}"));
    EXPECT_EQ(numbered.id, "12");
    EXPECT_EQ(numbered.payload, Json::object());
    const SyncDataItem anonymous =
        SyncDataItem::fromJson(Json::parse(std::string("{\"payload\":{\"b\":1,\"a\":2},") + dates + "}"));
    EXPECT_EQ(anonymous.id, "");
    // Key order is kept as received: "b" stays before "a" instead of being sorted.
    EXPECT_EQ(anonymous.payload.dump(), R"({"b":1,"a":2})");
    EXPECT_THROW(SyncDataItem::fromJson(parse(R"({"id":"1","createdAt":"2024-05-01T09:15:02Z"})")),
                 ApiDecodeError);
    EXPECT_THROW(SyncDataItem::fromJson(Json::parse(std::string("{\"payload\":[1],") + dates + "}")),
                 ApiDecodeError);

    const UploadBatchResult none = UploadBatchResult::fromJson(parse("{}"));
    EXPECT_EQ(none.successCount, 0);
    EXPECT_EQ(none.failCount, 0);
    const UploadBatchResult truncated =
        UploadBatchResult::fromJson(parse(R"({"successCount":2.9,"failCount":1,"errors":["x"]})"));
    // A fractional count is cut off, not rounded: 2.9 becomes 2.
    EXPECT_EQ(truncated.successCount, 2);
    EXPECT_EQ(truncated.failCount, 1);
}

TEST(ApiJson, AListMustHoldOnlyObjects) {
    EXPECT_NO_THROW(api_json::requireListOfObjects(parse("[{}, {}]"), "list"));
    // One element of another type fails the whole list; the valid objects are not returned on
    // their own.
    EXPECT_THROW(api_json::requireListOfObjects(parse("[{}, 1]"), "list"), ApiDecodeError);
    EXPECT_THROW(api_json::requireListOfObjects(parse("{}"), "list"), ApiDecodeError);
}

} // namespace
