// The report endpoints through ReportApi over real HTTP to the stand-in: each operation's
// result, and on failure its one ERROR line under "ReportApi" and an empty result.
#include "data/services/api/report_api.h"
#include "multipart_form.h"
#include "support/local_cloud_fixture.h"

using namespace quillmarsh;
using Json = nlohmann::ordered_json;

namespace {

// The length is given because the data holds zero bytes: taken as a plain C string it would end
// after 8 bytes instead of 16.
const QByteArray kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

class ReportApiTest : public test::LocalCloudFixture {
protected:
    void SetUp() override {
        LocalCloudFixture::SetUp();
        // Text already in the log before this test is skipped from here on. The offset is taken
        // after the base set-up, so lines written by that set-up do not count either.
        logStart_ = logText().size();
    }

    // The failure lines under module "ReportApi" this test wrote (each is followed by a line
    // with the error's text).
    QStringList reportApiLines() const {
        QStringList lines;
        for (const QString &line : logText().mid(logStart_).split('\n')) {
            // Both conditions are needed: the module tag picks the ERROR lines of ReportApi, and
            // the ending keeps those that carry an operation's message. A message that ends
            // differently would not be counted, so a new failure text has to keep this ending or
            // the filter has to change.
            if (line.contains(QLatin1String("ERROR [ReportApi]")) && line.endsWith(QStringLiteral("失败"))) {
                lines.append(line);
            }
        }
        return lines;
    }

    // One ERROR line with the message, written since the last call.
    void expectOneFailureLine(const QString &message) {
        // The count runs over the whole test, so the check is for exactly one more line than at
        // the last call: after two failures seenLines_ is 2 and the third call wants 3. A failed
        // ASSERT leaves only this helper, with seenLines_ unchanged, and the calling test goes on.
        const QStringList lines = reportApiLines();
        ASSERT_EQ(lines.size(), seenLines_ + 1) << lines.join('\n').toStdString();
        // The separator before the message makes the comparison cover the whole message, so a
        // longer text that merely ends the same way does not pass.
        EXPECT_TRUE(lines.last().endsWith(QStringLiteral("| ") + message)) << lines.last().toStdString();
        seenLines_ = lines.size();
    }

    void answerOnce(const QString &path, Json answer) {
        // Only the answer is set, so the caller decides the JSON body while the fault's other
        // fields keep their defaults. Add it right before the call it is meant for.
        localcloud::PathFault fault;
        fault.answer = std::move(answer);
        server->addFault(path, fault);
    }

    void failOnce(const QString &path, int status) {
        localcloud::PathFault fault;
        fault.status = status;
        server->addFault(path, fault);
    }

    Json lastBodyTo(const QString &path) {
        const auto requests = requestsTo(path);
        // Takes the newest request to the path, since earlier ones stay in the list. With no
        // request at all it gives a null Json, which makes a comparison with an expected body fail
        // instead of reading past an empty list.
        return requests.empty() ? Json() : Json::parse(requests.back().body.toStdString());
    }

    // Made per call: the client is set up anew for every test.
    static ReportApi api() { return ReportApi(); }

    // An offset in characters into the log text, not a number of lines.
    qsizetype logStart_ = 0;
    // Failure lines already accounted for, counted from logStart_. It moves on only when
    // expectOneFailureLine finds the expected number.
    qsizetype seenLines_ = 0;
};

TEST_F(ReportApiTest, SubmitSendsTheKeysInOrderAndImagesOnlyWhenThereAreAny) {
    signIn(QStringLiteral("alice"));
    const std::optional<Report> plain =
        test::awaitTask(api().submit("feedback", "标题", "内容", QStringList()));
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->title, "标题");
    EXPECT_EQ(plain->status, "pending");
    // Without images the field is absent, not an empty list, and the body compared below has no
    // "images" key.
    EXPECT_FALSE(plain->images.has_value());
    const Json sent = lastBodyTo("/api/v1/reports");
    // ordered_json keeps its members in insertion order and compares them in that order, so this
    // equality checks the sequence of the keys as well as their values.
    EXPECT_EQ(sent, Json({{"type", "feedback"},
                          {"title", "标题"},
                          {"content", "内容"},
                          {"appVersion", AppInfo::versionString().toStdString()}}));

    const std::optional<Report> withImages =
        test::awaitTask(api().submit("feedback", "t", "c", QStringList{"https://x/1.png"}));
    ASSERT_TRUE(withImages.has_value());
    EXPECT_EQ(withImages->images, QStringList{"https://x/1.png"});
    const Json sentWithImages = lastBodyTo("/api/v1/reports");
    // The keys are gathered into an array because its comparison depends on position: "images" has
    // to stand between "content" and "appVersion".
    Json keys = Json::array();
    for (auto entry = sentWithImages.begin(); entry != sentWithImages.end(); ++entry) {
        keys.push_back(entry.key());
    }
    EXPECT_EQ(keys, Json({"type", "title", "content", "images", "appVersion"}));
    EXPECT_TRUE(reportApiLines().isEmpty());
}

TEST_F(ReportApiTest, EachFailureWritesItsLineAndGivesNothing) {
    // Not signed in: feedback is refused with 401.
    EXPECT_FALSE(test::awaitTask(api().submit("feedback", "t", "c")).has_value());
    expectOneFailureLine(QStringLiteral("提交失败"));
    EXPECT_FALSE(test::awaitTask(api().query(1)).has_value());
    expectOneFailureLine(QStringLiteral("查询失败"));

    signIn(QStringLiteral("bob"));
    // From here on the user is signed in, so the failures no longer come from a missing sign-in.
    // This test has filed no report, and 4711 is just an id without one.
    EXPECT_FALSE(test::awaitTask(api().getDetail(4711)).has_value());
    expectOneFailureLine(QStringLiteral("查询详情失败"));
    EXPECT_FALSE(test::awaitTask(api().reply(4711, "more")).has_value());
    expectOneFailureLine(QStringLiteral("追问失败"));
    EXPECT_FALSE(test::awaitTask(api().delete_(4711)));
    expectOneFailureLine(QStringLiteral("删除失败"));
    // The file was never written, so this upload fails for want of a readable file. The next one
    // uses a file that exists and fails through the status 500, and both give the same message.
    EXPECT_FALSE(test::awaitTask(api().uploadImages({folder.file("missing.png")})).has_value());
    expectOneFailureLine(QStringLiteral("图片上传失败"));
    failOnce("/api/v1/reports/upload", 500);
    EXPECT_FALSE(test::awaitTask(api().uploadImages({folder.write("a.png", kPng)})).has_value());
    expectOneFailureLine(QStringLiteral("图片上传失败"));
}

TEST_F(ReportApiTest, AThreadIsQueriedRepliedToAndDeleted) {
    signIn(QStringLiteral("carol"));
    const std::optional<Report> filed = test::awaitTask(api().submit("feedback", "t", "c"));
    ASSERT_TRUE(filed.has_value());
    // The staff reply is what makes hasReplied true and turns the status in the list into
    // "replied", so it has to come before those checks.
    ASSERT_TRUE(server->addStaffReply(filed->id, QStringLiteral("谢谢")));
    EXPECT_TRUE(test::awaitTask(api().hasReplied()));

    const std::optional<ReportListResult> page = test::awaitTask(api().query(1, 5));
    ASSERT_TRUE(page.has_value());
    EXPECT_EQ(page->total, 1);
    ASSERT_EQ(page->data.size(), 1);
    EXPECT_EQ(page->data[0].status, "replied");
    const auto queries = requestsTo("/api/v1/reports");
    // Filing and listing share one path, so the list holds the earlier submit too; the last entry
    // is the query.
    EXPECT_EQ(queries.back().query.toString(), "page=1&limit=5");

    const std::optional<Report> detail = test::awaitTask(api().getDetail(filed->id));
    ASSERT_TRUE(detail.has_value() && detail->replies.has_value());
    EXPECT_EQ((*detail->replies)[0].role, "admin");
    EXPECT_EQ((*detail->replies)[0].content, "谢谢");

    const std::optional<Report> replied = test::awaitTask(api().reply(filed->id, "追问"));
    ASSERT_TRUE(replied.has_value() && replied->replies.has_value());
    // Two replies: the one from staff added above and the one just sent.
    EXPECT_EQ(replied->replies->size(), 2);
    EXPECT_EQ(lastBodyTo("/api/v1/reports/" + QString::number(filed->id) + "/reply"), Json({{"content", "追问"}}));

    EXPECT_TRUE(test::awaitTask(api().delete_(filed->id)));
    EXPECT_TRUE(reportApiLines().isEmpty());
}

TEST_F(ReportApiTest, OnlyTheBooleanTrueCountsAndReportsDecodeStrictly) {
    signIn(QStringLiteral("dora"));
    // The text "true" is not the boolean, so the deletion counts as not done. The request itself
    // succeeded, which is why no failure line is expected, and the number 1 is treated the same
    // way below.
    answerOnce("/api/v1/reports/7", {{"success", "true"}});
    EXPECT_FALSE(test::awaitTask(api().delete_(7)));
    answerOnce("/api/v1/reports/has-replied", {{"hasReplied", 1}});
    EXPECT_FALSE(test::awaitTask(api().hasReplied()));
    EXPECT_TRUE(reportApiLines().isEmpty());

    const Json report = {{"id", 7},        {"type", "feedback"}, {"title", "t"},
                         {"content", "c"}, {"status", "closed"}, {"createdAt", "2024-05-01T09:15:02Z"},
                         {"updatedAt", "2024-05-01T09:15:02Z"}};
    // The unchanged report has to decode first. Otherwise the refusals below could stem from
    // something other than the one altered key.
    answerOnce("/api/v1/reports/7", report);
    EXPECT_TRUE(test::awaitTask(api().getDetail(7)).has_value());
    // Keys the program does not keep still need their types; a strict date must parse.
    for (const auto &[key, value] : std::vector<std::pair<const char *, Json>>{
             {"uid", "u1"}, {"occurrenceCount", 1.5}, {"platformInfo", 3}, {"createdAt", "yesterday"}}) {
        // A fresh copy for each round keeps the earlier defects out, so one key alone is wrong.
        // The assignment adds a key such as "uid" and overwrites one such as "createdAt".
        Json broken = report;
        broken[key] = value;
        answerOnce("/api/v1/reports/7", broken);
        EXPECT_FALSE(test::awaitTask(api().getDetail(7)).has_value()) << key;
        expectOneFailureLine(QStringLiteral("查询详情失败"));
    }
}

TEST_F(ReportApiTest, HasRepliedOfflineIsFalseWithoutALine) {
    signIn(QStringLiteral("erin"));
    localcloud::PathFault drop;
    // The connection is dropped without an answer. Unlike the operations that log their failure,
    // hasReplied just gives false here.
    drop.drop = true;
    server->addFault("/api/v1/reports/has-replied", drop);
    EXPECT_FALSE(test::awaitTask(api().hasReplied()));
    EXPECT_TRUE(reportApiLines().isEmpty());
}

TEST_F(ReportApiTest, UploadSendsOnePartPerFileNamedAfterTheLastSlash) {
    signIn(QStringLiteral("fay"));
    const QString first = folder.write("shots/screen 1.png", kPng);
    // The backslash belongs to the file name: only the slash separates folders, so the part is
    // expected to carry the name with the backslash in it.
    const QString second = folder.write("shots/back\\slash.jpg", kPng);
    // All three files hold the same bytes while the expected types differ, so the type follows
    // from the name's ending. An unknown ending gives the general binary type.
    const QString third = folder.write("shots/raw.qzx", kPng);
    const std::optional<QStringList> urls = test::awaitTask(api().uploadImages({first, second, third}));
    ASSERT_TRUE(urls.has_value());
    EXPECT_EQ(urls->size(), 3);

    const auto uploads = requestsTo("/api/v1/reports/upload");
    // Three files travel in one request as three parts, in the order in which they were passed.
    ASSERT_EQ(uploads.size(), 1u);
    const std::optional<QList<localcloud::FormPart>> parts =
        localcloud::parseMultipartForm(uploads[0].header("Content-Type"), uploads[0].body);
    ASSERT_TRUE(parts.has_value());
    ASSERT_EQ(parts->size(), 3);
    const QStringList expectedNames = {"screen 1.png", "back\\slash.jpg", "raw.qzx"};
    const QList<QByteArray> expectedTypes = {"image/png", "image/jpeg", "application/octet-stream"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ((*parts)[i].name, "files");
        EXPECT_EQ((*parts)[i].fileName, expectedNames[i]);
        EXPECT_EQ((*parts)[i].contentType, expectedTypes[i]);
        EXPECT_EQ((*parts)[i].data, kPng);
    }
}

} // namespace
