#include "services/cli/ipc_answer.h"

#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

QByteArray nested(int arrays) {
    return R"({"a":)" + QByteArray(arrays, '[') + QByteArray(arrays, ']') + "}";
}

} // namespace

TEST(IpcAnswer, ReadsTheOkAndTheItemsRefusedForAConfirmationAndKeepsTheTextAsItCame) {
    const struct {
        QByteArray text;
        std::optional<bool> ok;
        qint64 denied;
    } cases[] = {
        {R"({"ok":true,"n":1E2,"s":"\u00e9\/"})", true, 0},
        {R"({"ok":false,"error":{"code":"Err_PolicyDenied"}})", false, 0},
        {R"({"ok":null})", std::nullopt, 0},
        {R"({"ok":1})", std::nullopt, 0},
        {R"({"ok":{"ok":false}})", std::nullopt, 0},
        {R"({"ok":false,"ok":true})", true, 0}, // a key given twice counts by its last value
        {R"({"status":"failed"})", std::nullopt, 0},
        {R"({"items":[{"status":"error","error":{"message":"m","code":"Err_PolicyDenied","details":{"code":1}}},)"
         R"({"error":{"code":"Err_FileDoesNotExist"}},)"
         R"({"result":{"error":{"code":"Err_PolicyDenied"}}},)"
         R"([{"error":{"code":"Err_PolicyDenied"}}],)"
         R"({"error":{"code":"Err_PolicyDenied"},"error":null},)"
         R"({"error":{"code":"Err_PolicyDenied","code":"Other"}},)"
         R"({"error":{"code":"Err_PolicyDenied"}}],"ok":true})",
         true, 2},
        {R"({"data":{"items":[{"error":{"code":"Err_PolicyDenied"}}]}})", std::nullopt, 0},
        {R"({"items":[{"error":{"code":"Err_PolicyDenied"}}],"items":[]})", std::nullopt, 0},
        {nested(511), std::nullopt, 0},
    };
    for (const auto &c : cases) {
        const std::optional<IpcAnswer> answer = IpcAnswer::read(c.text);
        ASSERT_TRUE(answer) << c.text.toStdString();
        EXPECT_EQ(answer->text, c.text);
        EXPECT_EQ(answer->ok, c.ok) << c.text.toStdString();
        EXPECT_EQ(answer->policyDeniedItems, c.denied) << c.text.toStdString();
    }
}

TEST(IpcAnswer, OnlyWhiteSpaceAroundTheObjectIsDropped) {
    const std::optional<IpcAnswer> answer = IpcAnswer::read(" \r\n\t{\"ok\" : true}\n ");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->text, "{\"ok\" : true}");
    EXPECT_EQ(answer->ok, true);
}

TEST(IpcAnswer, RefusesWhatIsNotOneObjectWithinTheReadersBounds) {
    for (const QByteArray &text : {
             QByteArray(""),
             QByteArray("[1]"),
             QByteArray(R"("ok")"),
             QByteArray(R"({"ok":true)"),
             QByteArray(R"({"ok":true} {})"),
             QByteArray(R"({"ok":true} x)"),
             QByteArray(R"({"n":1e999})"),
             QByteArray("{\"s\":\"\xff\"}"),
             QByteArray("{\"s\":\"\xe4\xb8\"}"),
             nested(512),
         }) {
        EXPECT_FALSE(IpcAnswer::read(text)) << text.toStdString();
    }
}

TEST(IpcAnswer, AnAnswerMadeHereIsWrittenCompact) {
    const IpcAnswer made = IpcAnswer::of(cli_ipc::errorResponse("IPC_ERROR", std::string("Connection closed")));
    EXPECT_EQ(made.text, R"({"ok":false,"error":{"code":"IPC_ERROR","message":"Connection closed"}})");
    EXPECT_EQ(made.ok, false);
    EXPECT_EQ(made.policyDeniedItems, 0);
}
