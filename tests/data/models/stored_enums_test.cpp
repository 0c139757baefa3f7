#include "data/models/enums/stored_enums.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quillmarsh;

namespace {

// What a stored byte of one enumeration decodes to, seen through its names.
struct EnumCase {
    const char *typeName;
    int count;
    const char *first;
    const char *last;
    std::function<QString(int)> nameOfByte;
    std::function<QString(int)> textOfByte;
};

template <typename E>
EnumCase enumCase(const char *typeName, int count, const char *first, const char *last) {
    return {typeName,
            count,
            first,
            last,
            [](int b) { return enumName(enumFromOrdinal<E>(b)); },
            [](int b) { return enumText(enumFromOrdinal<E>(b)); }};
}

class StoredEnumTest : public testing::TestWithParam<EnumCase> {};

} // namespace

TEST_P(StoredEnumTest, OrdinalsDecodeInOrderAndOutOfRangeBytesReadAsTheFirstValue) {
    const EnumCase &c = GetParam();
    EXPECT_EQ(c.nameOfByte(0), c.first);
    EXPECT_EQ(c.nameOfByte(c.count - 1), c.last);
    EXPECT_EQ(c.textOfByte(0), QStringLiteral("%1.%2").arg(c.typeName, c.first));
    for (int beyond : {c.count, c.count + 1, 255, -1}) {
        EXPECT_EQ(c.nameOfByte(beyond), c.first) << "byte " << beyond;
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllFourteen, StoredEnumTest,
    testing::Values(enumCase<RuleKind>("RuleKind", 6, "autoSort", "commonDir"),
                    enumCase<RuleMatchMode>("RuleMatchMode", 2, "all", "any"),
                    enumCase<RuleTriggerType>("RuleTriggerType", 5, "onCreated", "scheduled"),
                    enumCase<WatchdogLevel>("WatchdogLevel", 3, "builtin", "user"),
                    enumCase<WatchdogNature>("WatchdogNature", 2, "blacklist", "whitelist"),
                    enumCase<WatchdogType>("WatchdogType", 2, "dir", "file"),
                    enumCase<ActionType>("ActionType", 12, "moveFile", "rollback"),
                    enumCase<ConflictResolution>("ConflictResolution", 4, "skip", "version"),
                    enumCase<ConditionType>("ConditionType", 8, "fileNameMatch", "pathExclude"),
                    enumCase<ConditionOperator>("ConditionOperator", 11, "equals", "after"),
                    enumCase<RetryStatus>("RetryStatus", 3, "pending", "cancelled"),
                    enumCase<SnapshotMode>("SnapshotMode", 2, "lightweight", "full"),
                    enumCase<SnapshotStatus>("SnapshotStatus", 4, "active", "deleted"),
                    enumCase<ActivityType>("ActivityType", 6, "accessed", "processed")),
    [](const testing::TestParamInfo<EnumCase> &info) { return std::string(info.param.typeName); });

TEST(StoredEnum, MiddleOrdinalsKeepTheirStoredPositions) {
    EXPECT_EQ(ordinalOf(ActionType::intercept), 10);
    EXPECT_EQ(ordinalOf(ConflictResolution::rename), 2);
    EXPECT_EQ(ordinalOf(ConditionOperator::matches), 6);
    EXPECT_EQ(ordinalOf(WatchdogLevel::system), 1);
    EXPECT_EQ(ordinalOf(SnapshotStatus::expired), 2);
    EXPECT_EQ(ordinalOf(ActivityType::moved), 4);
}

TEST(StoredEnum, NamesRoundTripAndUnknownNamesAreRefused) {
    ConditionOperator op = ConditionOperator::equals;
    ASSERT_TRUE(enumFromName(QStringLiteral("notContains"), op));
    EXPECT_EQ(op, ConditionOperator::notContains);
    EXPECT_FALSE(enumFromName(QStringLiteral("NotContains"), op));
    EXPECT_EQ(op, ConditionOperator::notContains);
}
