/*
 * Pins down how a reply received as JSON bytes is judged and summarised. IpcAnswer::read either
 * refuses the bytes or returns three things together: the text, the boolean under the top-level
 * ok, and the number of items refused by policy. IpcAnswer::of yields the same three from a JSON
 * value built in the program. The earlier tests check what is extracted and how the text is
 * preserved, the later ones mostly which bytes are accepted at all. The tests keep no state
 * between them.
 */
#include "services/cli/ipc_answer.h"

#include <gtest/gtest.h>

#include <string>

using namespace quillmarsh;
using namespace std::string_literals;

namespace {

// The object itself is one level, so the depth is arrays + 1: nested(511) has 512 levels and is
// read, nested(512) has 513 and is refused.
QByteArray nested(int arrays) {
    return R"({"a":)" + QByteArray(arrays, '[') + QByteArray(arrays, ']') + "}";
}

} // namespace

// The ok is filled only from a top-level JSON boolean; null, a number, an object or a missing key
// leave it empty, which is not the same as false. An item counts when it is an object directly in
// the top-level items array and its own error.code is exactly Err_PolicyDenied. Of the seven
// elements in the long case the first and the last count. The others have a different code, hold
// the error inside result or an inner array, or lose it to a later duplicate key, which gives 2.
TEST(IpcAnswer, ReadsTheOkAndTheItemsRefusedForAConfirmationAndKeepsTheTextAsItCame) {
    const struct {
        QByteArray text;
        std::optional<bool> ok;
        // An items key given twice follows the same last-value rule: the empty second array
        // replaces the first, so its refusal is not counted.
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
        // Keys and values compare by their value, escapes decoded.
        {R"({"\u006fk":true,"it\u0065ms":[{"\u0065rror":{"c\u006Fde":"Err_Policy\u0044enied"}}]})", true, 1},
        {R"({"o\u006b\u0000":true,"\u004fk":false,"ok\/":false,"o\u006B":null})", std::nullopt, 0},
        {R"({"items":[{"error":{"code":"Err_PolicyDenied\u0000"}},{"error":{"code":"Err_PolicyDenie"}},)"
         R"({"error":{"code":"Err_PolicyDeniedX"}},{"error":{"code":"Err\u005fPolicyDenied"}}]})",
         std::nullopt, 1},
        {"{ \"items\" :\t[ { \"error\" :\r{ \"code\" :\n\"Err_PolicyDenied\" } } ] , \"ok\" : false }", false,
         1},
        // The parser skips a byte order mark and ends its input at a NUL byte outside strings.
        {"\xEF\xBB\xBF{\"ok\":true}", true, 0},
        {QByteArray::fromStdString("{\"ok\":true}\0{\"ok\":false} ]"s), true, 0},
    };
    for (const auto &c : cases) {
        const std::optional<IpcAnswer> answer = IpcAnswer::read(c.text);
        // Stops the test when the read failed, because the lines below dereference the optional.
        ASSERT_TRUE(answer) << c.text.toStdString();
        // Compared byte for byte: the spelling 1E2, escapes, a leading byte order mark and the
        // bytes after a NUL stay in the text, although the parser decodes or skips them.
        EXPECT_EQ(answer->text, c.text);
        EXPECT_EQ(answer->ok, c.ok) << c.text.toStdString();
        EXPECT_EQ(answer->policyDeniedItems, c.denied) << c.text.toStdString();
    }
}

TEST(IpcAnswer, OnlyWhiteSpaceAroundTheObjectIsDropped) {
    const std::optional<IpcAnswer> answer = IpcAnswer::read(" \r\n\t{\"ok\" : true}\n ");
    ASSERT_TRUE(answer);
    // The blank between the key and its colon stays, so the text is trimmed at its ends and not
    // written anew from the parsed value.
    EXPECT_EQ(answer->text, "{\"ok\" : true}");
    EXPECT_EQ(answer->ok, true);
}

TEST(IpcAnswer, RefusesWhatIsNotOneObjectWithinTheReadersBounds) {
    // Each input breaks one condition: there must be an object, it must be closed, only blanks may
    // follow it, its numbers must fit a double, its strings must be UTF-8, and its depth must stay
    // within the limit.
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

// The expected verdicts are written into the table; the test itself does not ask the library, so a
// library that changes its grammar needs the table changed too.
TEST(IpcAnswer, AcceptsExactlyWhatTheJsonLibrarysStrictParserAccepts) {
    const struct {
        // Held as std::string so that literals with the s suffix keep their NUL bytes: "{}\0 ]"s
        // has five bytes, while a plain C string would end after two.
        std::string text;
        // For numbers the verdict depends on the value after rounding to a double. The literal
        // ending in 507e308 lies just above the largest double but rounds down to it, the one
        // ending in 508e308 rounds to infinity. Likewise 308 nines fit and 309 do not, while
        // 1e-400 merely becomes zero and is accepted.
        bool accepted;
    } cases[] = {
        // Strings: control characters only escaped, the library's escapes only, surrogates paired.
        {R"({"s":"\u0000\"\\\/\b\f\n\r\t\u00E9"})", true},
        {"{\"s\":\"\x1f\"}", false},
        {"{\"s\":\"\x7f\"}", true},
        {"{\"s\":\"a\tb\"}", false},
        {R"({"s":"\a"})", false},
        {R"({"s":"\U0041"})", false},
        {R"({"s":"\u00"})", false},
        {R"({"s":"\u00g0"})", false},
        {R"({"s":"\)", false},
        {R"({"s":"\ud83d\ude00\uDBFF\uDFFF"})", true},
        {R"({"s":"\ud800"})", false},
        {R"({"s":"\ud800\u0041"})", false},
        {R"({"s":"\ud800\ud800"})", false},
        {R"({"s":"\ud800\n"})", false},
        {R"({"s":"\udc00"})", false},
        {R"({"\ud800":1})", false},
        // UTF-8 in strings as RFC 3629 has it: no overlong form, no encoded surrogate, nothing
        // above U+10FFFF, no continuation byte missing or astray.
        {"{\"s\":\"\xc2\x80\xdf\xbf\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xf0\x90\x80\x80\xf4\x8f\xbf\xbf\"}",
         true},
        {"{\"s\":\"\xc0\x80\"}", false},
        {"{\"s\":\"\xc1\xbf\"}", false},
        {"{\"s\":\"\xe0\x9f\xbf\"}", false},
        {"{\"s\":\"\xed\xa0\x80\"}", false},
        {"{\"s\":\"\xf0\x8f\xbf\xbf\"}", false},
        {"{\"s\":\"\xf4\x90\x80\x80\"}", false},
        {"{\"s\":\"\xf5\x80\x80\x80\"}", false},
        {"{\"s\":\"\x80\"}", false},
        {"{\"s\":\"\xc2\x41\"}", false},
        {"{\"s\":\"\xe1\x80\"}", false},
        {"{\"\xc3\xa9\":1,\"s\":1}", true},
        {"{\"s\":\xc3\xa9}", false},
        // Numbers: the JSON grammar, and none that overflows a double.
        {R"({"n":[0,-0,0.0,1E-0,2e+3,-0.25e-2,123456789012345678901234567890,1e-400,0e999999999999999999999]})",
         true},
        {R"({"n":+1})", false},
        {R"({"n":01})", false},
        {R"({"n":-01})", false},
        {R"({"n":.5})", false},
        {R"({"n":1.})", false},
        {R"({"n":1.e5})", false},
        {R"({"n":1e})", false},
        {R"({"n":1e+})", false},
        {R"({"n":-})", false},
        {R"({"n":0x1})", false},
        {R"({"n":NaN})", false},
        {R"({"n":-1e400})", false},
        {R"({"n":1.7976931348623157e308})", true},
        {R"({"n":1.7976931348623158079372897140530341507e308})", true},
        {R"({"n":1.7976931348623158079372897140530341508e308})", false},
        {R"({"n":-17976931348623158079372897140530341508e292})", false},
        {R"({"n":0.00017976931348623158079372897140530341507e312})", true},
        {R"({"n":)" + std::string(308, '9') + "}", true},
        {R"({"n":)" + std::string(309, '9') + "}", false},
        // Literals exactly.
        {R"({"a":[true,false,null]})", true},
        {R"({"a":tru})", false},
        {R"({"a":True})", false},
        {R"({"a":nul})", false},
        {R"({"a":truex})", false},
        // Structure.
        {R"({"a":1,})", false},
        {R"({,})", false},
        {R"({"a"})", false},
        {R"({"a" 1})", false},
        {R"({"a":1 "b":2})", false},
        {R"({"a":[1,]})", false},
        {R"({"a":[1 2]})", false},
        {R"({'a':1})", false},
        {R"({1:2})", false},
        {R"({"a":[}])", false},
        {R"({"a":1}})", false},
        {"{\"a\":1\f}", false},
        // Around the object: a byte order mark only whole and first, a NUL byte ends the input.
        {"\xef\xbb\xbf {}", true},
        {"\xef\xbb{}", false},
        {"\xef\xbb\xbf\xef\xbb\xbf{}", false},
        {"{}\0 ]"s, true},
        {"\0{}"s, false},
        {"{\"a\":1\0}"s, false},
        {"{}\x1a", false},
    };
    for (const auto &c : cases) {
        // Percent encoding keeps control characters and broken UTF-8 visible in the failure
        // message.
        EXPECT_EQ(IpcAnswer::read(QByteArray::fromStdString(c.text)).has_value(), c.accepted)
            << QByteArray::fromStdString(c.text).toPercentEncoding().toStdString();
    }
}

TEST(IpcAnswer, AnAnswerMadeHereIsWrittenCompact) {
    const IpcAnswer made =
        IpcAnswer::of(cli_ipc::errorResponse("IPC_ERROR", std::string("Connection closed")));
    // The exact comparison also fixes the order of the keys: ok before error, code before message.
    EXPECT_EQ(made.text, R"({"ok":false,"error":{"code":"IPC_ERROR","message":"Connection closed"}})");
    EXPECT_EQ(made.ok, false);
    // A reply without items counts as zero refusals, just as in one that was read.
    EXPECT_EQ(made.policyDeniedItems, 0);
}
