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
    EXPECT_EQ(t.toLocal(), t.toUtc());
}

TEST(DateTime, IsoTextShowsMicrosecondsOnlyWhenNotZero) {
    EXPECT_EQ(DateTime::fromUtcMicros(1714554902318000, true).toIso8601String(), "2024-05-01T09:15:02.318Z");
    EXPECT_EQ(DateTime::fromUtcMicros(1714554902318000, true).toIsoMicros(), "2024-05-01T09:15:02.318000");
    EXPECT_EQ(DateTime::epoch().toUtc().toIso8601String(), "1970-01-01T00:00:00.000Z");
}

TEST(DateTime, TimesBeforeTheEpochKeepTheirFraction) {
    const DateTime t = DateTime::fromUtcMicros(-1, true);
    EXPECT_EQ(t.toIso8601String(), "1969-12-31T23:59:59.999999Z");
    EXPECT_EQ(t.microsecondOfSecond(), 999999);
}

TEST(DateTime, RejectsTextThatIsNoDateTime) {
    DateTime out;
    EXPECT_FALSE(DateTime::parseIso8601("yesterday", out));
    EXPECT_FALSE(DateTime::parseIso8601("2024-13-45T00:00:00", out));
}
