// The stand-in's report, version and announcement endpoints, reached through the API client.
#include "core/device_info_helper.h"
#include "data/services/api/api_error.h"
#include "data/services/api/auth_api.h"
#include "data/services/api/multipart_body.h"
#include "support/local_cloud_fixture.h"

using namespace quillmarsh;
using Json = nlohmann::ordered_json;

namespace {

// The length is given because the data holds NUL bytes: without it the array would end at the
// first one, after 8 of the 16 bytes.
const QByteArray kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

// Reaches the local server through the process-wide API client. The helpers block until the
// request's task ends, so each test reads as a plain sequence of calls.
class ReportsTest : public test::LocalCloudFixture {
protected:
    // A refused request leaves here as an ApiError, which failedStatus relies on.
    Json post(const QString &path, const std::optional<ApiBody> &body) {
        const ApiRequestOptions options;
        return test::awaitTask(ApiClient::instance().post(path, body, options)).data;
    }

    Json get(const QString &path, const QUrlQuery &query = {}) {
        return test::awaitTask(ApiClient::instance().get(path, query)).data;
    }

    // Answers the HTTP status of a refused request, or -1 when the error carries none. The 200
    // only means that no ApiError was thrown; it is not read from the response.
    int failedStatus(const QString &path, const std::optional<ApiBody> &body) {
        try {
            post(path, body);
        } catch (const ApiError &error) {
            return error.statusCode().value_or(-1);
        }
        return 200;
    }
};

TEST_F(ReportsTest, AFeedbackReportWithImagesGetsAStaffReply) {
    signIn(QStringLiteral("alice"));
    // The quotes in the first file name have to survive the multipart header, and the second part
    // is declared as plain bytes although it holds the same image. Both must be taken, hence two
    // addresses.
    const ApiBody images = multipartBody({{"files", "shot \"1\".png", "image/png", kPng},
                                          {"files", "b.png", "application/octet-stream", kPng}});
    const Json uploaded = post("/reports/upload", images);
    ASSERT_EQ(uploaded["urls"].size(), 2u);
    const QString url = QString::fromStdString(uploaded["urls"][0].get<std::string>());
    // Fetches the image with a bare network manager instead of the API client, so the address has
    // to work by itself.
    QNetworkAccessManager browser;
    QNetworkRequest fetch((QUrl(url)));
    // A stalled transfer is aborted after 30 seconds, which also emits finished, so the loop below
    // can't wait forever.
    fetch.setTransferTimeout(30000);
    std::unique_ptr<QNetworkReply> served(browser.get(fetch));
    QEventLoop loop;
    QObject::connect(served.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(served->readAll(), kPng);
    EXPECT_EQ(served->header(QNetworkRequest::ContentTypeHeader).toString(), "image/png");

    const Json report = post("/reports", ApiBody::json({{"type", "feedback"},
                                                        {"title", "t"},
                                                        {"content", "c"},
                                                        {"images", uploaded["urls"]},
                                                        {"appVersion", "1.0.0"}}));
    EXPECT_EQ(report["status"], "pending");
    // The report must give the image addresses back unchanged and in the same order.
    EXPECT_EQ(report["images"], uploaded["urls"]);
    EXPECT_EQ(get("/reports/has-replied")["hasReplied"], false);

    // The staff side has no call in the client here, so the reply is put straight into the server.
    // It must turn hasReplied from false to true and the status from "pending" to "replied".
    ASSERT_TRUE(server->addStaffReply(report["id"].get<int64_t>(), QStringLiteral("thanks")));
    EXPECT_EQ(get("/reports/has-replied")["hasReplied"], true);
    const Json detail = get("/reports/" + QString::number(report["id"].get<int64_t>()));
    EXPECT_EQ(detail["status"], "replied");
    EXPECT_EQ(detail["replies"][0]["role"], "admin");

    const Json replied = post("/reports/" + QString::number(report["id"].get<int64_t>()) + "/reply",
                              ApiBody::json({{"content", "more"}}));
    // The staff reply and the user's "more" make two.
    EXPECT_EQ(replied["replies"].size(), 2u);
    QUrlQuery page;
    page.addQueryItem("page", "1");
    page.addQueryItem("limit", "20");
    EXPECT_EQ(get("/reports", page)["total"], 1);
    const Json removed = test::awaitTask(ApiClient::instance().delete_(
                                             "/reports/" + QString::number(report["id"].get<int64_t>())))
                             .data;
    EXPECT_EQ(removed["success"], true);
}

TEST_F(ReportsTest, UploadsAreImagesWithinTheCapAndOnlyCrashesGoWithoutSignIn) {
    // Nobody is signed in yet: the crash report is taken with a null uid, while feedback with the
    // same kind of fields gets 401.
    const Json crash =
        post("/reports", ApiBody::json({{"type", "crash"}, {"title", "E@f"}, {"content", "x"}}));
    EXPECT_TRUE(crash["uid"].is_null());
    EXPECT_EQ(
        failedStatus("/reports", ApiBody::json({{"type", "feedback"}, {"title", "t"}, {"content", "c"}})),
        401);

    // Signed in from here on, so the refusals below are about the upload and not about a missing
    // user.
    signIn(QStringLiteral("bob"));
    EXPECT_EQ(
        failedStatus("/reports/upload", multipartBody({{"files", "a.png", "image/png", "not an image"}})),
        400);
    // Changes the running server's cap. The 16 bytes of kPng exceed 8, so an image that is
    // otherwise acceptable now gets 413.
    server->options().uploadSizeCap = 8;
    EXPECT_EQ(failedStatus("/reports/upload", multipartBody({{"files", "a.png", "image/png", kPng}})), 413);
}

TEST_F(ReportsTest, VersionIsThisBuildUntilAReleaseIsPublishedAndAnnouncementsFollowTheRegion) {
    // With no release published, the answer has to carry the build number of the program itself.
    const Json current = get("/system/version");
    EXPECT_EQ(current["latestBuild"], AppInfo::instance().buildNumberInt());
    EXPECT_EQ(current["forceUpdate"], false);
    server->publishRelease(
        {{"latestVersion", "9.0.0"}, {"latestBuild", 900}, {"downloadUrl", "https://example.com/q.exe"}});
    EXPECT_EQ(get("/system/version")["latestVersion"], "9.0.0");

    // The two entries differ in region but share their date, so only the region filter can explain
    // a list that holds just "a1".
    server->seedAnnouncement({{"id", "a1"},
                              {"title", "你好"},
                              {"content", "**CN**"},
                              {"region", "CN"},
                              {"createdAt", "2024-05-01T00:00:00Z"}});
    server->seedAnnouncement({{"id", "a2"},
                              {"title", "Hi"},
                              {"content", "EN"},
                              {"region", "EN"},
                              {"createdAt", "2024-05-01T00:00:00Z"}});
    QUrlQuery cn;
    cn.addQueryItem("region", "CN");
    const Json list = get("/announcements", cn);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["id"], "a1");
}

} // namespace
