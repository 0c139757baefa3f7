// The feedback page's models over ReportApi and real HTTP to the stand-in of the cloud.
#include "data/services/api/report_api.h"
#include "presentation/feedback/feedback_detail_model.h"
#include "presentation/feedback/feedback_draft.h"
#include "presentation/feedback/feedback_page_model.h"
#include "presentation/feedback/feedback_report_rows.h"
#include "presentation/theme/theme_manager.h"
#include "support/local_cloud_fixture.h"

using namespace quillmarsh;
using Json = nlohmann::ordered_json;

namespace {

// The length is given because the bytes contain zeros: built from the bare literal, the array
// would end at the first zero, after 8 of the 16 bytes.
const QByteArray kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

class FeedbackModelsTest : public test::LocalCloudFixture {
protected:
    // The base set-up has to be called by hand, since this override replaces it, and it comes
    // before the sign-in.
    void SetUp() override {
        LocalCloudFixture::SetUp();
        signIn(QStringLiteral("fiona"));
    }

    // Files the reports through ReportApi directly, so the models under test start with no
    // knowledge of them. A failed ASSERT leaves only this helper, not the calling test.
    void fileReports(int count) {
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(test::awaitTask(ReportApi().submit("feedback", "t" + QString::number(i), "c")).has_value());
        }
    }

    // Makes the next request to the path answer with the given HTTP status. The fault is used up
    // by that request, so a repeated call gets through, as the delete test relies on.
    void failOnce(const QString &path, int status) {
        localcloud::PathFault fault;
        fault.status = status;
        server->addFault(path, fault);
    }

    // Parses the newest request body sent to the path, or gives null JSON when there was none.
    Json lastBodyTo(const QString &path) {
        const auto requests = requestsTo(path);
        return requests.empty() ? Json() : Json::parse(requests.back().body.toStdString());
    }
};

TEST_F(FeedbackModelsTest, TheListShowsTheFirstTwentyAndClearsTheDotEvenWhenTheLoadFails) {
    // More than one page of 20, so the size checked below comes from the limit and not from
    // running out of reports.
    fileReports(25);
    FeedbackPageModel page;
    EXPECT_TRUE(page.isLoading());
    themeManager().setFeedbackHasReply(true);
    test::awaitTask(page.load());
    EXPECT_FALSE(themeManager().feedbackHasReply());
    EXPECT_FALSE(page.isLoading());
    EXPECT_EQ(page.reports().size(), 20);
    EXPECT_EQ(requestsTo("/api/v1/reports").back().query.toString(), "page=1&limit=20");

    // The flag is raised again so that its clearing can be seen a second time. The list request
    // now fails and the flag still drops, so clearing it does not depend on the answer.
    themeManager().setFeedbackHasReply(true);
    failOnce("/api/v1/reports", 500);
    test::awaitTask(page.load());
    EXPECT_FALSE(themeManager().feedbackHasReply());
    EXPECT_EQ(page.reports().size(), 20) << "a failed load keeps the list";
}

TEST_F(FeedbackModelsTest, ADeleteReloadsOnlyWhenTheServiceConfirms) {
    fileReports(2);
    FeedbackPageModel page;
    test::awaitTask(page.load());
    const qint64 first = page.reports().first().id;
    // The fault sits on the address of this one report, so it hits the delete and not the list
    // request.
    failOnce("/api/v1/reports/" + QString::number(first), 500);
    EXPECT_FALSE(test::awaitTask(page.remove(first)));
    EXPECT_EQ(page.reports().size(), 2);
    // The same delete now succeeds, and the list shrinks to one without the test calling load()
    // again.
    EXPECT_TRUE(test::awaitTask(page.remove(first)));
    EXPECT_EQ(page.reports().size(), 1);
}

TEST_F(FeedbackModelsTest, TheDraftKeepsTheFirstImagesThatFitInTheirOrder) {
    FeedbackDraft draft;
    draft.addImages({"/p/one.png"});
    // A draft holds four images. One is there already, so three places are left: a, b and c take
    // them, the empty path is skipped without using a place, and d, e and f are dropped.
    draft.addImages({"/p/a.png", "", "/p/b.png", "/p/c.png", "/p/d.png", "/p/e.png", "/p/f.png"});
    EXPECT_EQ(draft.images(), (QStringList{"/p/one.png", "/p/a.png", "/p/b.png", "/p/c.png"}));
    EXPECT_FALSE(draft.canAddImages());
    // Index 1 is a.png. The later images move up in order, and the freed place lets images be
    // added again.
    draft.removeImage(1);
    EXPECT_EQ(draft.images(), (QStringList{"/p/one.png", "/p/b.png", "/p/c.png"}));
    EXPECT_TRUE(draft.canAddImages());
}

TEST_F(FeedbackModelsTest, ABlankTitleOrDetailsSendsNothing) {
    FeedbackDraft draft;
    EXPECT_FALSE(test::awaitTask(draft.submit("   ", "details")));
    EXPECT_FALSE(test::awaitTask(draft.submit("title", " \n ")));
    // Both refusals happen before any request, so a blank text costs no round trip.
    EXPECT_TRUE(requestsTo("/api/v1/reports").empty());
    EXPECT_FALSE(draft.submitting());
}

TEST_F(FeedbackModelsTest, ImagesAreUploadedAndTheirAddressesSentWithTheTrimmedTexts) {
    FeedbackDraft draft;
    // A real file is written because the upload needs its bytes.
    draft.addImages({folder.write("shot.png", kPng)});
    EXPECT_TRUE(test::awaitTask(draft.submit("  慢  ", " 很慢 ")));
    ASSERT_EQ(requestsTo("/api/v1/reports/upload").size(), 1u);
    const Json body = lastBodyTo("/api/v1/reports");
    EXPECT_EQ(body["type"], "feedback");
    EXPECT_EQ(body["title"], "慢");
    EXPECT_EQ(body["content"], "很慢");
    ASSERT_TRUE(body.contains("images"));
    // One image gives one upload request and one entry in the report.
    EXPECT_EQ(body["images"].size(), 1u);
    EXPECT_FALSE(draft.submitting());
}

TEST_F(FeedbackModelsTest, AFailedUploadStillSendsTheReportWithoutImages) {
    FeedbackDraft draft;
    draft.addImages({folder.write("shot.png", kPng)});
    // Only the upload path fails. The report has a path of its own and still goes out, so submit()
    // returns true.
    failOnce("/api/v1/reports/upload", 500);
    EXPECT_TRUE(test::awaitTask(draft.submit("title", "details")));
    const Json body = lastBodyTo("/api/v1/reports");
    EXPECT_EQ(body["title"], "title");
    // The key is left out altogether, not sent as an empty list.
    EXPECT_FALSE(body.contains("images"));
}

TEST_F(FeedbackModelsTest, ARefusedReportKeepsTheDraftForAnotherTry) {
    FeedbackDraft draft;
    draft.addImages({"/p/a.png"});
    // The fault is on the report itself, since a failed upload alone would not make submit()
    // return false.
    failOnce("/api/v1/reports", 500);
    EXPECT_FALSE(test::awaitTask(draft.submit("title", "details")));
    EXPECT_FALSE(draft.submitting());
    // The image stays in the draft, so the user can send again without picking it anew.
    EXPECT_EQ(draft.images().size(), 1);
}

TEST_F(FeedbackModelsTest, TheThreadLabelsStaffAndEveryoneElseAndAReplyReloadsIt) {
    const std::optional<Report> filed = test::awaitTask(ReportApi().submit("feedback", "标题", "内容"));
    ASSERT_TRUE(filed.has_value());
    // Added on the server side, as no model here can write as staff.
    ASSERT_TRUE(server->addStaffReply(filed->id, QStringLiteral("已收到")));
    FeedbackDetailModel detail;
    detail.setReportId(filed->id);
    test::awaitTask(detail.load());
    ASSERT_TRUE(detail.found());
    EXPECT_EQ(detail.title(), "标题");
    QVariantList entries = detail.entries();
    // The report's own text is the first entry and the replies follow, so one reply gives two
    // entries.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_FALSE(entries[0].toMap()["admin"].toBool());
    EXPECT_EQ(entries[0].toMap()["content"], "内容");
    EXPECT_TRUE(entries[1].toMap()["admin"].toBool());

    EXPECT_FALSE(test::awaitTask(detail.reply("   ")));
    EXPECT_TRUE(test::awaitTask(detail.reply(" 追问 ")));
    // The whole body is compared: the text is trimmed and no other field goes with it.
    EXPECT_EQ(lastBodyTo("/api/v1/reports/" + QString::number(filed->id) + "/reply"), Json({{"content", "追问"}}));
    // The list read earlier is a copy, so it is fetched again. Three entries mean that the reply
    // reloaded the thread by itself and that the blank one before it added nothing.
    entries = detail.entries();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_FALSE(entries[2].toMap()["admin"].toBool());
}

TEST_F(FeedbackModelsTest, AnUnknownReportIsNotFound) {
    FeedbackDetailModel detail;
    // No report is filed in this test, so the id matches nothing. The load must still end, or the
    // page would keep showing progress.
    detail.setReportId(987654);
    test::awaitTask(detail.load());
    EXPECT_FALSE(detail.isLoading());
    EXPECT_FALSE(detail.found());
}

// Works on parsed JSON alone, so it needs neither the fixture nor its server.
TEST(FeedbackRows, StatusTimesAndRolesAsShown) {
    const QList<Report> reports = feedbackReportsFromJson(R"([
        {"id": 7, "type": "feedback", "title": "t", "content": "c", "status": "closed",
         "createdAt": "2024-03-05T23:07:00Z", "updatedAt": "2024-03-05T23:07:00Z",
         "replies": [{"role": "admin", "content": "a", "createdAt": "2024-12-01T08:05:00Z"},
                     {"role": "moderator", "content": "m", "createdAt": "2024-12-01T08:06:00Z"}]}])");
    ASSERT_EQ(reports.size(), 1);
    const QVariantMap card = feedbackCardRow(reports[0]);
    // Late in the day on purpose: a change to UTC+8 would show 2024-03-06 07:07, with another date
    // as well as another hour.
    EXPECT_EQ(card["created"], "2024-03-05 23:07") << "the fields as received, no zone change";
    EXPECT_EQ(card["statusKey"], "feedbackStatusClosed");
    // Two replies are present, yet replied is false for the closed report, so the flag does not
    // come from having replies.
    EXPECT_FALSE(card["replied"].toBool());
    const QVariantList thread = feedbackThreadRows(reports[0]);
    ASSERT_EQ(thread.size(), 3);
    // Times in the thread drop the year: 2024-12-01T08:05 becomes 12-01 08:05.
    EXPECT_EQ(thread[1].toMap()["time"], "12-01 08:05");
    EXPECT_TRUE(thread[1].toMap()["admin"].toBool());
    EXPECT_FALSE(thread[2].toMap()["admin"].toBool()) << "any other role is the user";

    const struct {
        QString status;
        QString key;
    } statuses[] = {{"pending", "feedbackStatusPending"}, {"replied", "feedbackStatusReplied"},
                    {"accepted", "feedbackStatusAccepted"}, {"closed", "feedbackStatusClosed"}, {"triaged", ""}};
    // The last row is a status the app does not know. It has no text key, and its tag falls back
    // to the one for pending.
    for (const auto &row : statuses) {
        EXPECT_EQ(feedbackStatusKey(row.status), row.key) << row.status.toStdString();
    }
    EXPECT_EQ(feedbackStatusTag("triaged"), feedbackStatusTag("pending"));
    EXPECT_NE(feedbackStatusTag("closed"), feedbackStatusTag("pending"));
}

} // namespace
