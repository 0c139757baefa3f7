// The compact text of a JSON value is the library's own compact writing, byte for byte.
#include "core/json_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace quillmarsh {
namespace {

using Json = JsonText::Json;

std::string libraryText(const Json &value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string writtenText(const Json &value) {
    return JsonText(value).text().toStdString();
}

TEST(JsonText, WritesEveryKindOfValueAsTheLibraryDoes) {
    std::string controls;
    for (char c = 0; c < 0x20; ++c) {
        controls += c;
    }
    const Json cases[] = {
        nullptr,
        true,
        false,
        0,
        -1,
        std::numeric_limits<int64_t>::min(),
        std::numeric_limits<int64_t>::max(),
        std::numeric_limits<uint64_t>::max(),
        0.1,
        -0.0,
        1e300,
        3.0,
        std::numeric_limits<double>::quiet_NaN(),
        "",
        "plain",
        controls + "\"\\/\x7f",
        "中文 ünïcödé 😀",
        // Not UTF-8: a lone continuation byte, a cut sequence, an overlong form, a surrogate.
        "a\x80z",
        "\xe4\xb8",
        "\xc0\xaf",
        "\xed\xa0\x80",
        Json::object(),
        Json::array(),
        Json::binary({1, 2, 3}),
        Json{{"b", 1}, {"a", {1, "x\n", nullptr, Json::object({{"k\"ey", Json::array()}})}}, {"\xff", "v"}},
    };
    for (const Json &value : cases) {
        EXPECT_EQ(writtenText(value), libraryText(value)) << libraryText(value);
    }
}

// Texts are read eight bytes at a time: a byte to escape, or one that is not ASCII, is found at
// each place of a word and of the rest after the last whole word.
TEST(JsonText, WritesAByteToLookAtWhereverItStandsInTheText) {
    std::string looked = "\"\\\x7f\x80\xff\xc3";
    for (char c = 0; c < 0x20; ++c) {
        looked += c;
    }
    for (const char byte : looked) {
        for (size_t at = 0; at < 19; ++at) {
            std::string value(19, 'p');
            value[at] = byte;
            EXPECT_EQ(writtenText(value), libraryText(value)) << int(byte) << " at " << at;
        }
    }
    const std::string plain = "/tmp/folder with spaces/file name (1).txt";
    EXPECT_EQ(writtenText(plain), libraryText(plain));

    // A text given as UTF-16 is read eight units at a time, then four, then one by one.
    std::u16string units = u"\"\\\x7f\x80\xff\u0100\u4e2d\U0001F600";
    for (char16_t c = 0; c < 0x20; ++c) {
        units += c;
    }
    for (const char16_t unit : units) {
        for (qsizetype at = 0; at < 15; ++at) {
            QString value(15, u'p');
            value[at] = QChar(unit);
            JsonObjectText object;
            object.put("k", value);
            EXPECT_EQ(std::move(object).finish().text().toStdString(), writtenText(Json{{"k", value.toStdString()}}))
                << int(unit) << " at " << at;
        }
    }
}

// An object written member by member is the text of its tree, whatever its texts hold.
TEST(JsonText, AnObjectWrittenMemberByMemberIsItsTreeWritten) {
    const QString texts[] = {
        QString(),
        QStringLiteral("/tmp/in/a file (1).txt"),
        QStringLiteral("quote \" and backslash \\ and tab \t"),
        QString::fromUtf8("中文 ünïcödé 😀"),
        QString(QChar(0xd800)) + QStringLiteral("lone surrogate"),
        QStringLiteral("\x7f delete"),
    };
    for (const QString &text : texts) {
        JsonObjectText object;
        object.put("text", text);
        object.put("texts", QStringList{text, QStringLiteral("b")});
        object.put("flag", true);
        object.put("count", std::int64_t{-42});
        object.put("tree", Json{{"k", text.toStdString()}});
        object.put("written", JsonText(Json::array({1, "x"})));
        const Json tree{{"text", text.toStdString()},
                        {"texts", {text.toStdString(), "b"}},
                        {"flag", true},
                        {"count", -42},
                        {"tree", {{"k", text.toStdString()}}},
                        {"written", {1, "x"}}};
        EXPECT_EQ(std::move(object).finish().text().toStdString(), writtenText(tree)) << text.toStdString();
    }
}

// Random trees of random strings, among them bytes that are not UTF-8.
Json randomValue(std::mt19937 &random, int depth) {
    std::uniform_int_distribution<int> kind(0, depth > 3 ? 4 : 6);
    const auto text = [&random] {
        std::uniform_int_distribution<int> length(0, 12);
        std::uniform_int_distribution<int> byte(0, 255);
        std::string value;
        for (int i = length(random); i > 0; --i) {
            value += char(byte(random) % 3 == 0 ? byte(random) : 'a' + byte(random) % 26);
        }
        return value;
    };
    switch (kind(random)) {
    case 0:
        return nullptr;
    case 1:
        return std::uniform_int_distribution<int64_t>()(random);
    case 2:
        return std::uniform_real_distribution<double>(-1e6, 1e6)(random);
    case 3:
    case 4:
        return text();
    case 5: {
        Json array = Json::array();
        for (int i = std::uniform_int_distribution<int>(0, 4)(random); i > 0; --i) {
            array.push_back(randomValue(random, depth + 1));
        }
        return array;
    }
    default: {
        Json object = Json::object();
        for (int i = std::uniform_int_distribution<int>(0, 4)(random); i > 0; --i) {
            object[text()] = randomValue(random, depth + 1);
        }
        return object;
    }
    }
}

TEST(JsonText, WritesRandomTreesAsTheLibraryDoes) {
    std::mt19937 random(20261216);
    for (int i = 0; i < 2000; ++i) {
        const Json value = randomValue(random, 0);
        ASSERT_EQ(writtenText(value), libraryText(value)) << i;
    }
}

// A part written once and held in trees is written as the value itself, wherever it stands, and
// reads back as that value.
TEST(JsonText, WritesAnEmbeddedPartAsTheValueItHolds) {
    std::mt19937 random(20261217);
    for (int i = 0; i < 200; ++i) {
        const Json part = randomValue(random, 1);
        const Json whole = {
            {"data", {{"part", part}, {"n", i}}}, {"part", part}, {"list", Json::array({part, part})}};
        const Json held = JsonText::embedded(JsonText(part));
        const Json withEmbedded = {
            {"data", {{"part", held}, {"n", i}}}, {"part", held}, {"list", Json::array({held, held})}};
        const JsonText written(withEmbedded);
        ASSERT_EQ(written.text().toStdString(), libraryText(whole)) << i;
        ASSERT_EQ(written.read(), Json::parse(libraryText(whole))) << i;
    }
    // Any other binary value is written as the library writes it.
    const Json binary = Json::binary({1, 2, 3}, 7);
    EXPECT_EQ(writtenText(binary), libraryText(binary));
}

} // namespace
} // namespace quillmarsh
