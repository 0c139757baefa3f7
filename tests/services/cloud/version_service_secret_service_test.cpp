// The update check: the decision from build numbers, the decoding of the version answer, and
// the once-per-process request over real HTTP to the stand-in.
#include "data/services/api/api_json.h"
#include "data/services/settings_store.h"
#include "services/cloud/update_decision.h"
#include "services/cloud/version_service.h"
#include "support/local_cloud_fixture.h"

#include <QSignalSpy>

using namespace quillmarsh;
using Json = nlohmann::ordered_json;

namespace {

// The defaults describe an optional release "2.0.0", so a case names only what it changes.
VersionInfo release(qint64 latestBuild, qint64 minBuild, bool forced = false, QString version = "2.0.0") {
    VersionInfo info;
    info.latestVersion = std::move(version);
    info.latestBuild = latestBuild;
    info.minBuild = minBuild;
    info.forceUpdate = forced;
    return info;
}

struct DecisionCase {
    const char *name;
    qint64 build;
    std::optional<VersionInfo> latest;
    std::optional<QString> dismissed;
    UpdateDecision expected;
};

// Lives in the unnamed namespace, where the plain == in the test finds it. EXPECT_EQ would look
// for it through the type's own namespace and miss it, so the test wraps the comparison in
// EXPECT_TRUE.
bool operator==(const UpdateDecision &a, const UpdateDecision &b) {
    return a.hasUpdate == b.hasUpdate && a.forceUpdate == b.forceUpdate && a.hasSkippedUpdate == b.hasSkippedUpdate &&
           a.shouldShowUpdateDialog == b.shouldShowUpdateDialog;
}

// An update exists when the latest build is greater than this one. It is forced by the release's
// flag or by a build below the minimum, such as 49 against 50, and a forced update ignores a skip.
// Otherwise a dismissed version sets hasSkippedUpdate, but hides the dialog only if it equals the
// latest: with "2.0.0" dismissed, "2.1.0" is shown again.
TEST(UpdateDecision, FollowsTheBuildNumbersAndTheSkippedVersion) {
    // {hasUpdate, forceUpdate, hasSkippedUpdate, shouldShowUpdateDialog}
    const std::vector<DecisionCase> cases = {
        {"newer build, nothing skipped", 57, release(58, 50), std::nullopt, {true, false, false, true}},
        {"that version skipped", 57, release(58, 50), QString("2.0.0"), {true, false, true, false}},
        {"a newer version after a skip", 57, release(59, 50, false, "2.1.0"), QString("2.0.0"),
         {true, false, true, true}},
        {"below the minimum is forced", 49, release(58, 50), QString("2.0.0"), {true, true, false, true}},
        {"a forced answer", 57, release(58, 0, true), QString("2.0.0"), {true, true, false, true}},
        {"build not numeric counts as 0", 0, release(1, 0), std::nullopt, {true, false, false, true}},
        {"up to date", 58, release(58, 50), std::nullopt, {false, false, false, false}},
        {"no answer", 57, std::nullopt, std::nullopt, {false, false, false, false}},
    };
    for (const DecisionCase &c : cases) {
        EXPECT_TRUE(UpdateDecision::of(c.build, c.latest, c.dismissed) == c.expected) << c.name;
    }
}

TEST(VersionInfo, DecodesWithDefaultsAndRefusesAWrongType) {
    // No member is required: an empty object decodes to version "0.0.0" and build 0, which can
    // never count as an update over a build of 0 or more.
    const VersionInfo empty = VersionInfo::fromJson(Json::object());
    EXPECT_EQ(empty.latestVersion, "0.0.0");
    EXPECT_EQ(empty.latestBuild, 0);
    EXPECT_EQ(empty.sha256, "");
    EXPECT_EQ(empty.signature, "");
    EXPECT_FALSE(empty.releaseDate.has_value());

    // The text "true" is tolerated but read as false, so a badly typed answer cannot force an
    // update.
    const VersionInfo full = VersionInfo::fromJson({{"latestVersion", "2.0.0"},
                                                    {"latestBuild", 58},
                                                    {"minBuild", 50},
                                                    {"minVersion", "1.0.0"},
                                                    {"forceUpdate", "true"},
                                                    {"releaseDate", "2024-05-01T09:00:00Z"},
                                                    {"sha256", "ab"},
                                                    {"signature", "c2ln"}});
    EXPECT_FALSE(full.forceUpdate); // a text is not the boolean true
    EXPECT_TRUE(full.releaseDate.has_value());
    EXPECT_EQ(full.sha256, "ab");
    EXPECT_EQ(full.signature, "c2ln");
    // A release date of the wrong type is dropped like a missing one, without failing the whole
    // answer.
    EXPECT_FALSE(VersionInfo::fromJson({{"releaseDate", 20240501}}).releaseDate.has_value());

    // Unlike the flag and the date, these members are strict. A build sent as the text "58" raises
    // an error rather than counting as 0, and so does an answer that is not an object.
    for (const Json &bad : {Json{{"latestBuild", "58"}}, Json{{"minVersion", 1}}, Json{{"sha256", 5}}, Json::array()}) {
        EXPECT_THROW(VersionInfo::fromJson(bad), ApiDecodeError) << bad.dump();
    }
}

class VersionServiceTest : public test::LocalCloudFixture {
protected:
    void SetUp() override {
        LocalCloudFixture::SetUp();
        // The dismissed version outlives the service in the settings; one left from an earlier
        // test would count as a skip here.
        SettingsStore().remove("dismissed_version");
    }

    size_t versionRequests() const { return requestsTo("/api/v1/system/version").size(); }

    // Published builds are stated relative to this number, so the tests hold whatever build they
    // run in.
    qint64 thisBuild() const { return AppInfo::instance().buildNumberInt(); }
};

TEST_F(VersionServiceTest, ChecksOnceAndRemembersTheDismissedVersion) {
    // One build above the running one makes an update, and a minimum of 0 keeps it from being
    // forced, so it can be dismissed.
    server->publishRelease({{"latestVersion", "9.0.0"}, {"latestBuild", thisBuild() + 1}, {"minBuild", 0}});
    VersionService service;
    // init() brings in the dismissed version from the settings, and checkVersion() brings in the
    // release; the decision needs both.
    test::awaitTask(service.init());
    test::awaitTask(service.checkVersion());
    ASSERT_TRUE(service.versionInfo().has_value());
    EXPECT_EQ(service.versionInfo()->latestVersion, "9.0.0");
    EXPECT_TRUE(service.hasUpdate());
    EXPECT_TRUE(service.shouldShowUpdateDialog());
    EXPECT_FALSE(service.hasSkippedUpdate());

    // The first answer is kept, so a second check sends no request.
    test::awaitTask(service.checkVersion());
    EXPECT_EQ(versionRequests(), 1u);

    // Attached only after the checks, so the count is that of the dismissal alone.
    QSignalSpy changed(&service, &VersionService::changed);
    test::awaitTask(service.dismissUpdate());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(service.shouldShowUpdateDialog());
    EXPECT_TRUE(service.hasSkippedUpdate());
    EXPECT_EQ(SettingsStore().getString("dismissed_version"), "9.0.0");

    // A second service stands for the next start of the program. It makes no check, so the
    // dismissed version can only have come from the settings.
    VersionService nextStart;
    test::awaitTask(nextStart.init());
    EXPECT_EQ(nextStart.dismissedVersion(), "9.0.0");
}

TEST_F(VersionServiceTest, AFailedOrUndecodableCheckLeavesNoAnswerAndIsNotRepeated) {
    struct Case {
        const char *name;
        localcloud::PathFault fault;
    };
    localcloud::PathFault serverError;
    // A failing server and a well-formed answer that cannot be decoded take different roads inside
    // the service, but must end alike: no release known, and nothing to show.
    serverError.status = 500;
    localcloud::PathFault wrongType;
    wrongType.answer = Json{{"latestBuild", "99999"}};
    for (const Case &c : {Case{"server error", serverError}, Case{"wrong type", wrongType}}) {
        // The counter starts anew for each case, so exactly one request must come from this case's
        // service.
        server->clearReceivedRequests();
        server->addFault("/api/v1/system/version", c.fault);
        VersionService service;
        test::awaitTask(service.init());
        test::awaitTask(service.checkVersion());
        // The failed attempt counts as the one check, so this second call does not ask again.
        test::awaitTask(service.checkVersion());
        EXPECT_EQ(versionRequests(), 1u) << c.name;
        EXPECT_FALSE(service.versionInfo().has_value()) << c.name;
        EXPECT_FALSE(service.hasUpdate() || service.forceUpdate() || service.shouldShowUpdateDialog()) << c.name;
        QSignalSpy changed(&service, &VersionService::changed);
        // With no release known there is no version to dismiss, so nothing changes and no signal
        // is sent.
        test::awaitTask(service.dismissUpdate());
        EXPECT_EQ(changed.count(), 0) << c.name;
    }
}

} // namespace
