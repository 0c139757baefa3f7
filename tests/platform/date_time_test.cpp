/*
 * Pins down how DateTime turns microseconds since 1970 into ISO text and back. Values are built
 * with fromUtcMicros, written with toIso8601String or toIsoMicros, and read with parseIso8601,
 * which reports success as a bool and fills its second argument.
 */
#include "platform/date_time.h"

#include <gtest/gtest.h>

using quillmarsh::DateTime;

TEST(DateTime, KeepsMicrosecondsThroughIsoTextAndZones) {
    const DateTime t = DateTime::fromUtcMicros(1714554902318123);
    EXPECT_EQ(t.toUtc().toIso8601String(), "2024-05-01T09:15:02.318123Z");
    DateTime back;
    ASSERT_TRUE(DateTime::parseIso8601(t.toIso8601String(), back));
    EXPECT_EQ(back, t);
    ASSERT_TRUE(DateTime::parseIso8601(t.toUtc().toIso8601String(), back));
    EXPECT_EQ(back.utcMicros(), 1714554902318123);
    EXPECT_TRUE(back.isUtc());
    // Both sides name one instant, so equality must not depend on the zone a value is shown in.
    EXPECT_EQ(t.toLocal(), t.toUtc());
}

TEST(DateTime, IsoTextShowsMicrosecondsOnlyWhenNotZero) {
    EXPECT_EQ(DateTime::fromUtcMicros(1714554902318000, true).toIso8601String(), "2024-05-01T09:15:02.318Z");
    EXPECT_EQ(DateTime::fromUtcMicros(1714554902318000, true).toIsoMicros(), "2024-05-01T09:15:02.318000");
    EXPECT_EQ(DateTime::epoch().toUtc().toIso8601String(), "1970-01-01T00:00:00.000Z");
}

TEST(DateTime, TimesBeforeTheEpochKeepTheirFraction) {
    const DateTime t = DateTime::fromUtcMicros(-1, true);
    // One microsecond before 1970 has to round down to second -1 with fraction 999999; rounding
    // toward zero would leave a negative fraction.
    EXPECT_EQ(t.toIso8601String(), "1969-12-31T23:59:59.999999Z");
    EXPECT_EQ(t.microsecondOfSecond(), 999999);
}

// Stamps written one after another, within a second, into the next, back, and across the epoch.
TEST(DateTime, StampsInARowEachShowTheirOwnSecond) {
    const struct {
        int64_t micros;
        const char *text;
    } stamps[] = {
        {1714554902318000, "2024-05-01T09:15:02.318Z"}, {1714554902999999, "2024-05-01T09:15:02.999999Z"},
        {1714554903000000, "2024-05-01T09:15:03.000Z"}, {1714554902000001, "2024-05-01T09:15:02.000001Z"},
        {0, "1970-01-01T00:00:00.000Z"},                {-1, "1969-12-31T23:59:59.999999Z"},
        {999999, "1970-01-01T00:00:00.999999Z"},
    };
    // The order matters: 1714554902999999 and 1714554903000000 lie one microsecond apart yet in
    // different seconds, so text carried over from the stamp before would show up here.
    for (const auto &stamp : stamps) {
        EXPECT_EQ(DateTime::fromUtcMicros(stamp.micros, true).toIso8601String(), stamp.text) << stamp.micros;
    }
}

TEST(DateTime, RejectsTextThatIsNoDateTime) {
    DateTime out;
    EXPECT_FALSE(DateTime::parseIso8601("yesterday", out));
    // The shape is right but month 13 and day 45 do not exist, so matching the pattern alone is
    // not enough.
    EXPECT_FALSE(DateTime::parseIso8601("2024-13-45T00:00:00", out));
}
