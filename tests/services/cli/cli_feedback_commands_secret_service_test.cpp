// The command line's feedback requests over real HTTP to the stand-in: the answers' shapes, the
// local refusals and the failures of the service.
#include "services/cli/handler/cli_feedback_commands.h"
#include "support/local_cloud_fixture.h"

using namespace quillmarsh;
using Json = cli_ipc::Json;

namespace {

// Turns literal JSON text into requests, waits for each feedback task to finish and checks the
// JSON answer, so the tests read as plain sequential calls. One test signs in and follows a single
// report from submission to a staff reply, carrying its id forward; the other never signs in, so
// its complete requests fail at the service.
class FeedbackCommands : public test::LocalCloudFixture {
protected:
    static Json submit(const char *request) { return test::awaitTask(cli_feedback::submit(Json::parse(request))); }
    static Json list(const char *request) { return test::awaitTask(cli_feedback::list(Json::parse(request))); }
    static Json show(const char *request) { return test::awaitTask(cli_feedback::show(Json::parse(request))); }
    // Only for failed answers: the const lookup cannot create a missing key, and get needs a
    // string there.
    static std::string code(const Json &answer) { return answer["error"]["code"].get<std::string>(); }
};

TEST_F(FeedbackCommands, SubmitListAndShowAReportWithItsReplies) {
    signIn(QStringLiteral("alice"));
    const Json stored = submit(R"({"command":"feedback.submit","title":"解压","content":"Please add ZIP"})");
    ASSERT_TRUE(stored["ok"].get<bool>()) << stored.dump();
    EXPECT_EQ(stored["data"]["title"], "解压");
    EXPECT_EQ(stored["data"]["status"], "pending");
    const int64_t id = stored["data"]["id"].get<int64_t>();

    const Json page = list(R"({"command":"feedback.list"})");
    ASSERT_TRUE(page["ok"].get<bool>()) << page.dump();
    // The request names no page or limit, so 1 and 20 are the defaults.
    EXPECT_EQ(page["data"]["total"], 1);
    EXPECT_EQ(page["data"]["page"], 1);
    EXPECT_EQ(page["data"]["limit"], 20);
    std::vector<std::string> keys;
    for (const auto &item : page["data"]["items"][0].items()) {
        keys.push_back(item.key());
    }
    // The vector comparison also fixes the key order; sorted keys would put app_version first.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "title", "status", "app_version", "created_at", "updated_at"}));

    const std::string request = R"({"command":"feedback.show","id":)" + std::to_string(id) + "}";
    // Before a reply, null and an empty array are both accepted.
    EXPECT_TRUE(show(request.c_str())["data"]["replies"].is_null() ||
                show(request.c_str())["data"]["replies"].empty());
    // The reply is added on the server directly, and the status then reads replied instead of
    // pending.
    ASSERT_TRUE(server->addStaffReply(id, QStringLiteral("Coming soon")));
    const Json detail = show(request.c_str());
    ASSERT_TRUE(detail["ok"].get<bool>()) << detail.dump();
    EXPECT_EQ(detail["data"]["content"], "Please add ZIP");
    EXPECT_EQ(detail["data"]["status"], "replied");
    // Stops here on a wrong count, since the next lines index the first reply.
    ASSERT_EQ(detail["data"]["replies"].size(), 1u);
    EXPECT_EQ(detail["data"]["replies"][0]["content"], "Coming soon");
    EXPECT_TRUE(detail["data"]["replies"][0]["created_at"].is_string());
}

TEST_F(FeedbackCommands, RefusesMissingKeysAndReportsServiceFailures) {
    EXPECT_EQ(code(submit(R"({"content":"c"})")), "INVALID_PARAMETER");
    // An empty title is refused like an absent one.
    EXPECT_EQ(submit(R"({"title":"","content":"c"})")["error"]["message"], "Missing --title parameter");
    EXPECT_EQ(submit(R"({"title":"t"})")["error"]["message"], "Missing --content parameter");
    EXPECT_EQ(show(R"({})")["error"]["message"], "Missing --id parameter");

    // Signed out: the service refuses, and the answers say what failed.
    EXPECT_EQ(code(submit(R"({"title":"t","content":"c"})")), "SUBMIT_FAILED");
    EXPECT_EQ(code(list(R"({"page":2,"limit":5})")), "QUERY_FAILED");
    EXPECT_EQ(code(show(R"({"id":99})")), "NOT_FOUND");
}

} // namespace
