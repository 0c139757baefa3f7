/*
 * Checks how a stream of bytes is cut into JSON messages. A bracket count outside strings tells
 * when a buffer may hold a whole message, a UTF-8 check separates a character cut short from bytes
 * that can never become valid, and the request framer gathers chunks and answers waiting, request
 * or rejected. The framer keeps bytes between calls, so independent inputs each get a new one.
 */
#include "core/utf8_check.h"
#include "services/cli/cli_ipc_client.h"
#include "services/cli/ipc_request_framer.h"

#include <gtest/gtest.h>

using namespace quillmarsh;
using Kind = IpcRequestFramer::Outcome::Kind;

TEST(IpcFraming, CompletenessCountsBracketsOutsideStringsAndWaitsForWholeCharacters) {
    // Both characters take three bytes, so cutting three bytes off the end removes the closing
    // quote, the brace and the last byte of the second character.
    const QByteArray chinese = QString::fromUtf8("{\"name\":\"中文\"}").toUtf8();
    const struct {
        QByteArray buffer;
        bool complete;
    } cases[] = {
        {"", false},
        {"{\"a\":1", false},
        {"{\"a\":\"}\"", false},     // a brace inside a string
        {"{\"a\":\"\\\"}\"", false}, // an escaped quote keeps the string open
        {"{\"a\":\"\\\"}\"}", true},
        {"{\"a\":[1,{\"b\":2}]}", true},
        {"42", true},   // no brackets: the parse decides
        {"}}", true},   // closing brackets outnumber opening ones
        {"\\{", false}, // outside strings a backslash is a plain character
        {chinese, true},
        {chinese.left(chinese.size() - 3), false}, // ends inside the second character
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CliIpcClient::_isJsonComplete(c.buffer), c.complete) << c.buffer.toStdString();
    }
}

TEST(IpcFraming, Utf8CheckTellsACutTailFromInvalidBytes) {
    const struct {
        std::string bytes;
        Utf8Status status;
        // Length of the leading run of whole, valid characters: for "a" and two bytes of a
        // three-byte character it is 1, with the third byte it is 4.
        std::size_t complete;
    } cases[] = {
        {"abc", Utf8Status::valid, 3},
        {"a\xE4\xB8\xAD", Utf8Status::valid, 4},
        {"a\xE4\xB8", Utf8Status::incompleteTail, 1},
        {"a\xF0\x9F\x98", Utf8Status::incompleteTail, 1},
        {"a\xFF", Utf8Status::invalid, 1},
        {"a\xC0\xAF", Utf8Status::invalid, 1},    // overlong form
        {"\xED\xA0\x80", Utf8Status::invalid, 0}, // surrogate
        {"\xE4\x41", Utf8Status::invalid, 0},     // a lead byte without its continuation
    };
    for (const auto &c : cases) {
        const Utf8Check check = checkUtf8(c.bytes);
        EXPECT_EQ(check.status, c.status) << c.bytes;
        EXPECT_EQ(check.completeLength, c.complete) << c.bytes;
    }
}

TEST(IpcFraming, ARequestSplitAnywhereIsFramedOnceAfterItsLastByte) {
    const QByteArray whole = QString::fromUtf8("{\"command\":\"x\",\"text\":\"a}\\\"b 中\"}").toUtf8();
    // The cuts run from 1 to size - 1, so neither part is empty; some fall between the backslash
    // and its quote or inside the three-byte character.
    for (qsizetype cut = 1; cut < whole.size(); ++cut) {
        IpcRequestFramer framer;
        EXPECT_EQ(framer.add(whole.left(cut)).kind, Kind::waiting) << cut;
        const IpcRequestFramer::Outcome outcome = framer.add(whole.mid(cut));
        ASSERT_EQ(outcome.kind, Kind::request) << cut;
        EXPECT_EQ(outcome.message["text"], "a}\"b 中");
    }
}

TEST(IpcFraming, RefusesWhatCannotBeARequest) {
    const auto refusal = [](const QByteArray &bytes) {
        IpcRequestFramer framer;
        return framer.add(bytes);
    };
    const struct {
        QByteArray bytes;
        const char *code;
        // Set where the bytes do not start like a request or exceed the size limit; a message
        // whose end was found but whose content is bad leaves it false.
        bool close;
    } cases[] = {
        {"  [1]", "INVALID_JSON", true}, // the first non-blank byte must be "{"
        {"GET / HTTP/1.1\r\n", "INVALID_JSON", true},
        {"{\"a\":\xFF}", "INVALID_JSON", false}, // not UTF-8
        {"{\"a\":1}}", "INVALID_JSON", false},   // complete but not JSON
        {"{\"a\":1e400}", "INVALID_JSON", false}, // a number past the largest double
        {"{\"a\":" + QByteArray(600, '[') + QByteArray(600, ']') + "}", "INVALID_JSON", false}, // past 512 levels
        {"{\"a\":" + QByteArray(IpcRequestFramer::kMaxRequestBytes, ' '), "REQUEST_TOO_LARGE", true},
    };
    for (const auto &c : cases) {
        const IpcRequestFramer::Outcome outcome = refusal(c.bytes);
        ASSERT_EQ(outcome.kind, Kind::rejected) << c.bytes.left(40).toStdString();
        EXPECT_EQ(outcome.message["error"]["code"], c.code);
        EXPECT_EQ(outcome.close, c.close);
    }
    // The prefix is five bytes long, so this buffer has exactly kMaxRequestBytes and still waits;
    // the refused one above is five bytes over.
    EXPECT_EQ(refusal("{\"a\":" + QByteArray(IpcRequestFramer::kMaxRequestBytes - 5, ' ')).kind,
              Kind::waiting);
}

TEST(IpcFraming, AtEndOfStreamLeftoverBytesAreParsedAsTheyAre) {
    IpcRequestFramer framer;
    EXPECT_EQ(framer.add("{\"command\":\"ping\"} ").kind, Kind::request);
    // The blank left after the request is not reported as a broken message.
    EXPECT_EQ(framer.finish().kind, Kind::waiting);
    EXPECT_EQ(framer.add("{\"a\":1").kind, Kind::waiting);
    // An unclosed object only waits in add, but at the end nothing more can complete it, so
    // parsing it fails.
    EXPECT_EQ(framer.finish().message["error"]["code"], "INVALID_JSON");
}
