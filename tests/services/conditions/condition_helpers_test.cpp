/*
 * Pins down the helpers that conditions rest on: comparing strings and times, reading sizes,
 * times, booleans and JSON parameters, and formatting sizes and times for display. Table rows feed
 * the parameterised tests for strings, sizes and relative days, while plain tests cover the rest.
 * Unusable input is expected to come back as false, 0 or an empty optional rather than as an
 * exception. Tests that depend on local time first create a TimeZoneGuard, because TZ is
 * process-wide state that must be set before a helper reads it.
 */
#include "services/conditions/condition_params.h"
#include "services/conditions/relative_time.h"
#include "services/conditions/size_text.h"
#include "services/conditions/string_compare.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace quillmarsh;
using Op = ConditionOperator;

struct CompareCase {
    const char *text;
    Op op;
    const char *pattern;
    bool expected;
};

class CompareStringTest : public ::testing::TestWithParam<CompareCase> {};

TEST_P(CompareStringTest, ComparesCaseSensitively) {
    const CompareCase &c = GetParam();
    EXPECT_EQ(compareString(QString::fromUtf8(c.text), c.op, QString::fromUtf8(c.pattern)), c.expected)
        << c.text << " / " << c.pattern;
}

// A match of no length still counts: (?=b) consumes nothing, yet it succeeds in a.b. In IMG_2041
// the pattern \d{4}$ finds 2041 at the end without having to cover IMG_.
INSTANTIATE_TEST_SUITE_P(
    Operators, CompareStringTest,
    ::testing::Values(
        CompareCase{"report", Op::equals, "report", true}, CompareCase{"report", Op::equals, "Report", false},
        CompareCase{"report", Op::notEquals, "Report", true},
        CompareCase{"report", Op::contains, "port", true},
        CompareCase{"report", Op::notContains, "port", false},
        CompareCase{"report", Op::startsWith, "rep", true}, CompareCase{"report", Op::endsWith, "rt", true},
        // A search, not a whole match, with ECMAScript syntax and no case folding.
        CompareCase{"IMG_2041", Op::matches, "\\d{4}$", true},
        CompareCase{"IMG_2041", Op::matches, "^img", false},
        CompareCase{"发票2024", Op::matches, "^发票\\d+", true},
        CompareCase{"a.b", Op::matches, "(?=b)", true},
        // A pattern that does not compile is a non-match, never an error.
        CompareCase{"report", Op::matches, "([a-", false}, CompareCase{"report", Op::matches, "*", false},
        // Operators without a text meaning never match.
        CompareCase{"report", Op::greaterThan, "report", false},
        CompareCase{"report", Op::before, "", false}));

struct SizeCase {
    const char *text;
    int64_t bytes;
};

class ParseFileSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ParseFileSizeTest, ReadsNumberAndUnit) {
    EXPECT_EQ(parseFileSize(GetParam().text), GetParam().bytes);
}

// Units are powers of 1024, so 10MB is 10 * 1024 * 1024 = 10485760. Fractions round to the nearest
// byte: 1.0005kb is 1024.512 and gives 1025, and 0.5b gives 1. A sign is accepted on a plain
// integer but not on a fraction with a unit, so -5 stays -5 while -1.5kb gives 0. Unknown units
// and non-numbers also give 0, and values too large for int64_t stop at INT64_MAX.
INSTANTIATE_TEST_SUITE_P(Texts, ParseFileSizeTest,
                         ::testing::Values(SizeCase{"10", 10}, SizeCase{"10MB", 10485760},
                                           SizeCase{" 10 mb ", 10485760}, SizeCase{"1.5kb", 1536},
                                           SizeCase{"0.5b", 1}, SizeCase{"1.0005kb", 1025},
                                           SizeCase{"2TB", 2199023255552}, SizeCase{"-5", -5},
                                           SizeCase{"+7", 7}, SizeCase{"abc", 0}, SizeCase{"", 0},
                                           SizeCase{"10 KiB", 0}, SizeCase{"-1.5kb", 0},
                                           SizeCase{"99999999999999999999", INT64_MAX},
                                           SizeCase{"99999999999999999999999", INT64_MAX}));

TEST(FormatFileSize, UsesOneDecimalFromAKilobyte) {
    EXPECT_EQ(formatFileSize(0), "0 B");
    EXPECT_EQ(formatFileSize(1023), "1023 B");
    EXPECT_EQ(formatFileSize(1024), "1.0 KB");
    EXPECT_EQ(formatFileSize(1536), "1.5 KB");
    EXPECT_EQ(formatFileSize(10485760), "10.0 MB");
    // GB is the largest unit shown, so 3 * 2^40 bytes read as 3072.0 GB, although parseFileSize
    // accepts TB. The shift needs a 64-bit operand, as a plain int would overflow.
    EXPECT_EQ(formatFileSize(int64_t{3} << 40), "3072.0 GB");
}

// Local time follows TZ while the guard lives.
class TimeZoneGuard {
public:
    explicit TimeZoneGuard(const char *zone) {
        if (const char *old = std::getenv("TZ")) {
            // Copied before setenv runs, since that call may invalidate the pointer getenv
            // returned.
            old_ = old;
        }
        setenv("TZ", zone, 1);
        // Makes the C library take up the new TZ value for later local time conversions.
        tzset();
    }
    ~TimeZoneGuard() {
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    // Empty when TZ was not set at all, which differs from TZ set to an empty text; the destructor
    // needs this to choose between unsetenv and setenv.
    std::optional<std::string> old_;
};

DateTime utc(const char *iso) {
    DateTime value;
    // EXPECT rather than ASSERT, because ASSERT macros need a function returning void. A bad text
    // is reported and the default value is returned.
    EXPECT_TRUE(DateTime::parseIso8601(QString::fromLatin1(iso), value)) << iso;
    return value;
}

// now and expected are UTC instants; zone decides which local day now falls in.
struct RelativeCase {
    const char *zone;
    const char *now;
    const char *text;
    const char *expected;
};

class ParseRelativeTimeTest : public ::testing::TestWithParam<RelativeCase> {};

// The same instant is past midnight in one zone and midday of the day before in the other.
TEST_P(ParseRelativeTimeTest, CountsDaysBackFromLocalMidnight) {
    const RelativeCase &c = GetParam();
    TimeZoneGuard zone(c.zone);
    // Passing now explicitly keeps the result independent of the real clock.
    const auto target = parseRelativeTime(QString::fromLatin1(c.text), utc(c.now));
    ASSERT_TRUE(target.has_value());
    // Both sides go through the same UTC formatter, so differences in how the ISO text was written
    // cannot matter.
    EXPECT_EQ(target->toUtc().toIso8601String(), utc(c.expected).toUtc().toIso8601String());
}

// Shanghai is UTC+8: 16:30Z is 00:30 on 11 March, so day 0 starts at 16:00Z, while one second
// before 16:00Z still belongs to 10 March. A count of 7 goes back to 4 March, and -1 goes forward
// to tomorrow. In New York, 16:30Z is 12:30 in summer time, but midnight was at UTC-5, hence
// 05:00Z; subtracting twelve and a half hours would give 04:00Z.
INSTANTIATE_TEST_SUITE_P(
    Zones, ParseRelativeTimeTest,
    ::testing::Values(RelativeCase{"Asia/Shanghai", "2024-03-10T16:30:00Z", "0", "2024-03-10T16:00:00Z"},
                      RelativeCase{"Asia/Shanghai", "2024-03-10T15:59:59Z", "0", "2024-03-09T16:00:00Z"},
                      RelativeCase{"Asia/Shanghai", "2024-03-10T16:30:00Z", " 7 ", "2024-03-03T16:00:00Z"},
                      RelativeCase{"Asia/Shanghai", "2024-03-10T16:30:00Z", "-1", "2024-03-11T16:00:00Z"},
                      // New York moved its clocks that morning: midnight was still in winter time.
                      RelativeCase{"America/New_York", "2024-03-10T16:30:00Z", "0", "2024-03-10T05:00:00Z"},
                      RelativeCase{"America/New_York", "2024-03-10T04:30:00Z", "0", "2024-03-09T05:00:00Z"},
                      RelativeCase{"America/New_York", "2024-03-10T16:30:00Z", "1", "2024-03-09T05:00:00Z"}));

TEST(ParseTargetTime, AcceptsDayCountsAndIsoDatesOnly) {
    TimeZoneGuard zone("Asia/Shanghai");
    // Texts without an offset are local, so midnight on 1 March in Shanghai is 16:00Z on 29
    // February; a trailing Z overrides that.
    EXPECT_EQ(parseTargetTime("2024-03-01")->toUtc().toIso8601String(), "2024-02-29T16:00:00.000Z");
    EXPECT_EQ(parseTargetTime("2024-03-01 08:00")->toUtc().toIso8601String(), "2024-03-01T00:00:00.000Z");
    EXPECT_EQ(parseTargetTime("2024-03-01T08:00:00Z")->toUtc().toIso8601String(), "2024-03-01T08:00:00.000Z");
    for (const char *bad : {"", "yesterday", "1.5", "2024-13-01", "99999999999"}) {
        EXPECT_FALSE(parseTargetTime(QString::fromLatin1(bad)).has_value()) << bad;
    }
}

TEST(CompareDateTime, ComparesLocalDaysForEqualsAndInstantsOtherwise) {
    TimeZoneGuard zone("Asia/Shanghai");
    // File times are local.
    const DateTime lateEvening = utc("2024-03-10T15:30:00Z").toLocal();  // 23:30
    const DateTime pastMidnight = utc("2024-03-10T16:30:00Z").toLocal(); // 00:30 the next day
    // Start of 11 March local time, which is 16:00Z on 10 March.
    const DateTime midnight = *parseRelativeTime("0", pastMidnight);
    // In UTC both instants fall on 10 March, so comparing UTC days would wrongly call them equal.
    EXPECT_FALSE(compareDateTime(lateEvening, Op::equals, midnight));
    EXPECT_TRUE(compareDateTime(lateEvening, Op::notEquals, midnight));
    EXPECT_TRUE(compareDateTime(pastMidnight, Op::equals, midnight));
    EXPECT_TRUE(compareDateTime(lateEvening, Op::before, midnight));
    EXPECT_TRUE(compareDateTime(pastMidnight, Op::after, midnight));
    // The order is strict: an instant is not after itself.
    EXPECT_FALSE(compareDateTime(midnight, Op::after, midnight));
    EXPECT_FALSE(compareDateTime(pastMidnight, Op::greaterThan, midnight));
}

TEST(FormatFileTime, ShowsMillisecondsAndMicrosecondsOnlyWhenPresent) {
    TimeZoneGuard zone("Asia/Shanghai");
    EXPECT_EQ(formatFileTime(DateTime::fromUtcMicros(1710088200318000)), "2024-03-11 00:30:00.318");
    // The extra 42 microseconds switch the fraction from three digits to six.
    EXPECT_EQ(formatFileTime(DateTime::fromUtcMicros(1710088200318042)), "2024-03-11 00:30:00.318042");
}

TEST(ParseBool, AcceptsBooleansAndTheirCommonTexts) {
    using nlohmann::json;
    EXPECT_EQ(parseBool(json(true)), true);
    EXPECT_EQ(parseBool(json(" YES ")), true);
    EXPECT_EQ(parseBool(json(1)), true);
    EXPECT_EQ(parseBool(json("0")), false);
    EXPECT_EQ(parseBool(json("No")), false);
    // Null, empty and unknown texts give no value rather than false, so a caller can tell "not
    // stated" from "no".
    EXPECT_EQ(parseBool(json()), std::nullopt);
    EXPECT_EQ(parseBool(json("")), std::nullopt);
    EXPECT_EQ(parseBool(json("maybe")), std::nullopt);
}

TEST(ParseJsonParams, DecodesOnlyObjectTexts) {
    EXPECT_EQ(parseJsonParams(QStringLiteral(R"( {"keyword":"a"} )"))->at("keyword"), "a");
    EXPECT_FALSE(parseJsonParams(std::nullopt).has_value());
    // Valid JSON is not enough: an array is refused like broken text.
    EXPECT_FALSE(parseJsonParams(QStringLiteral("[1]")).has_value());
    EXPECT_FALSE(parseJsonParams(QStringLiteral("{broken}")).has_value());
}
