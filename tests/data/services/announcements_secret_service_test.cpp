// Announcements of the user's region over real HTTP to the stand-in, the region itself, and
// the remembered read ids.
#include "data/services/announcement_read_service.h"
#include "data/services/api/announcement_api.h"
#include "data/services/region_service.h"
#include "core/error_text.h"
#include "data/services/settings_store.h"
#include "platform/os_region.h"
#include "support/local_cloud_fixture.h"

using namespace quillmarsh;
using Json = nlohmann::ordered_json;

namespace {

// Checks how a locale becomes one of two region codes, how announcements are fetched for that
// region, and how read ids are remembered. The fetch tests seed a local server, call the API over
// HTTP and look at both the decoded list and the request received. Failures are provoked by a
// malformed record or an injected answer and compared as message text. The read-id test works on
// the persistent settings and needs no server.
TEST(RegionService, ChinaOrNoRegionIsCnAnyOtherIsEn) {
    struct Case {
        const char *locale;
        const char *region;
    };
    for (const Case &c : {Case{"zh_CN", "CN"}, Case{"zh_CN.UTF-8", "CN"}, Case{"en_US", "EN"},
                          Case{"en_US.UTF-8@euro", "EN"}, Case{"zh_TW", "EN"}, Case{"C", "CN"}, Case{"POSIX", "CN"},
                          Case{"", "CN"}}) {
        EXPECT_EQ(RegionService::regionFor(platform::territoryCodeOfLocale(c.locale)), c.region) << c.locale;
    }
    // The Windows form hands over the geographic name as it is.
    EXPECT_EQ(RegionService::regionFor(QString("cn")), "CN");
    EXPECT_EQ(RegionService::regionFor(QString("")), "EN");
}

// Builds a record complete enough to decode; a test makes it malformed by erasing a key.
Json announcement(const char *id, const char *region) {
    return {{"id", id},
            {"title", "标题"},
            {"content", "**正文**"},
            {"type", "notice"},
            {"priority", 1},
            {"region", region},
            {"isActive", true},
            {"createdAt", "2024-05-01T09:00:00Z"}};
}

class AnnouncementsTest : public test::LocalCloudFixture {
protected:
    // Turns the outcome into text. Success gives a string without the expected prefix, so a call
    // that wrongly succeeds fails the caller's check; exceptions of another type are not caught
    // here.
    QString failure() {
        try {
            test::awaitTask(AnnouncementApi().getAnnouncements());
        } catch (const PlainMessageError &error) {
            return error.message();
        }
        return QStringLiteral("no failure");
    }
};

TEST_F(AnnouncementsTest, TheRegionGoesInTheQueryAndOnlyAListIsRead) {
    server->seedAnnouncement(announcement("cn-1", "CN"));
    server->seedAnnouncement(announcement("en-1", "EN"));
    const QList<AnnouncementModel> list = test::awaitTask(AnnouncementApi().getAnnouncements());
    // One record was seeded per region and one comes back, so this test relies on the region
    // resolving to CN where it runs.
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].id, "cn-1");
    EXPECT_EQ(list[0].content, "**正文**");
    EXPECT_EQ(requestsTo("/api/v1/announcements").back().query.toString(),
              "region=" + RegionService::instance()._region());

    localcloud::PathFault object;
    // Here "data" is an object that wraps a list instead of being one. The result is an empty
    // list, not an error.
    object.answer = Json{{"data", Json::array({announcement("x", "CN")})}};
    server->addFault("/api/v1/announcements", object);
    EXPECT_TRUE(test::awaitTask(AnnouncementApi().getAnnouncements()).isEmpty());
}

TEST_F(AnnouncementsTest, AnyFailureIsOneErrorWithThePrefix) {
    Json untitled = announcement("cn-2", "CN");
    untitled.erase("title");
    server->seedAnnouncement(untitled);
    EXPECT_TRUE(failure().startsWith("Failed to load announcements: ")) << failure().toStdString();
    // The decoder's own text must survive behind the prefix, so that the message names the missing
    // key.
    EXPECT_TRUE(failure().contains("\"title\""));

    localcloud::PathFault serverError;
    // The untitled record is still seeded, so finding 503 in the message shows that the status was
    // reported and not the decoding error again.
    serverError.status = 503;
    server->addFault("/api/v1/announcements", serverError);
    const QString message = failure();
    EXPECT_TRUE(message.startsWith("Failed to load announcements: ") && message.contains("503"))
        << message.toStdString();
}

TEST(AnnouncementReadService, StoredIdsComeFirstThenTheNewOnesWithoutRepeats) {
    // The settings outlive a test, so ids left by an earlier run have to go first.
    SettingsStore().remove("read_announcement_ids");
    EXPECT_TRUE(test::awaitTask(AnnouncementReadService::getReadAnnouncementIds()).isEmpty());
    test::awaitTask(AnnouncementReadService::markMultipleAsRead({"A"}));
    // With "A" stored, "C" is appended, "A" is skipped, "B" is appended and the second "C" is
    // skipped, which gives A, C, B.
    test::awaitTask(AnnouncementReadService::markMultipleAsRead({"C", "A", "B", "C"}));
    EXPECT_EQ(SettingsStore().getStringList("read_announcement_ids"), QStringList({"A", "C", "B"}));
    EXPECT_EQ(test::awaitTask(AnnouncementReadService::getReadAnnouncementIds()), QSet<QString>({"A", "B", "C"}));
}

} // namespace
