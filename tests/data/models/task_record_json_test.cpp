#include "data/models/task_record_json.h"

#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

struct IntListCase {
    const char *json;
    std::vector<int64_t> expected;
};

class ReadIntListTest : public testing::TestWithParam<IntListCase> {};

} // namespace

TEST_P(ReadIntListTest, TakesIntegersAndIntegerTextsOnly) {
    QString error;
    EXPECT_EQ(readIntList(QString::fromUtf8(GetParam().json), &error), GetParam().expected);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Elements, ReadIntListTest,
    testing::Values(IntListCase{R"([3, "7", "x", 4.5, null, 3])", {3, 7, 3}},
                    IntListCase{R"([1.0, 1e2, true, [5], {"a": 6}, "", "1.5", " 8", "0x10"])", {}},
                    IntListCase{R"(["-12", "+4", -9, "+-4"])", {-12, 4, -9}},
                    IntListCase{R"([9223372036854775807, "-9223372036854775808"])",
                                {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()}},
                    IntListCase{R"([18446744073709551615, "9223372036854775808", 2])", {2}},
                    IntListCase{"[]", {}}, IntListCase{"{}", {}}, IntListCase{R"("5")", {}},
                    IntListCase{"42", {}}));

TEST(ReadIntList, TextThatIsNotJsonGivesAnEmptyListAndTheDecodeError) {
    QString error;
    EXPECT_TRUE(readIntList(QStringLiteral("[1, 2"), &error).empty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(readIntList(QString()).empty());
}

TEST(ReadConfirmReasons, KeepsObjectsInOrderAndDropsEverythingElse) {
    const auto reasons = readConfirmReasons(QStringLiteral(
        R"([{"level":"high","code":"delete"}, "x", 3, null, [], {}, {"code":"overwrite","summary":"覆盖"}])"));
    ASSERT_EQ(reasons.size(), 3u);
    EXPECT_EQ(reasons[0].dump(), R"({"level":"high","code":"delete"})");
    EXPECT_TRUE(reasons[1].empty());
    EXPECT_EQ(reasons[2]["summary"].get<std::string>(), "覆盖");
}

TEST(ReadConfirmReasons, UndecodableOrNonArrayTextGivesAnEmptyList) {
    for (const char *text : {"", "[{", R"({"code":"delete"})", "null"}) {
        EXPECT_TRUE(readConfirmReasons(QString::fromUtf8(text)).empty()) << text;
    }
}

TEST(ReadJsonObject, AnythingButAnObjectReadsAsAnEmptyObject) {
    for (const char *text : {"", "{", "[]", R"("{}")", "7", "null"}) {
        const auto value = readJsonObject(QString::fromUtf8(text));
        EXPECT_TRUE(value.is_object() && value.empty()) << text;
    }
    EXPECT_EQ(readJsonObject(QStringLiteral(R"({"steps":[1],"b":2,"a":{"x":null}})")).dump(),
              R"({"steps":[1],"b":2,"a":{"x":null}})");
}
