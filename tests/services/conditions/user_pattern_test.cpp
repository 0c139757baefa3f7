/*
 * Checks how regular expressions written by users search and replace text, and what comes back
 * when one is malformed or too costly to run. Tables of pattern, text and expected outcome cover
 * ordinary matching. A shared runaway pattern and name then push search, a file name condition and
 * replacement into the matching limit, and each must end without a match and pass on the reason.
 */
#include "data/models/condition_item.h"
#include "services/conditions/path_conditions.h"
#include "services/conditions/user_pattern.h"

#include <gtest/gtest.h>

namespace quillmarsh {
namespace {

// Backtracks without end on a name of word characters that ends in another character.
const QString kRunaway = QStringLiteral(R"(^(\w+\s?)*$)");
// 49 letters and "!" make 50 characters. "!" fits neither \w nor \s, so each way of splitting the
// letters into groups fails at "$".
const QString kFiftyCharacterName = QString(49, u'a') + u'!';

TEST(UserPatternTest, SearchesWithEcmaScriptLikeSyntax) {
    struct Case {
        const char *pattern;
        const char *text;
        bool found;
    };
    const Case cases[] = {
        {R"(\d{4}$)", "IMG_2041", true},
        {"^img", "IMG_2041", false},
        {R"(^发票\d+)", "发票2024", true},
        {R"(\u0041)", "A", true},     // \uHHHH escapes
        {"a[]", "a", false},          // an empty class matches nothing
        {"^[^]$", "x", true},         // and its negation any character
        {R"((a)?\1b)", "b", true},    // a reference to an unset group matches the empty text
        {"a$", "a\n", false},         // "$" only at the very end
        {R"(^\w+$)", "日本語", true}, // Unicode aware
    };
    for (const Case &c : cases) {
        const UserPattern::Search search =
            UserPattern::of(QString::fromUtf8(c.pattern))->search(QString::fromUtf8(c.text));
        EXPECT_EQ(search.found, c.found) << c.pattern << " / " << c.text;
        // An ordinary miss leaves failure empty, which tells it apart from a search that gave up.
        EXPECT_TRUE(search.failure.isEmpty()) << c.pattern;
    }
    // An unterminated class still yields an object to call: it carries the error, and its search
    // finds nothing.
    const auto broken = UserPattern::of(QStringLiteral("([a-"));
    EXPECT_FALSE(broken->compileError().isEmpty());
    EXPECT_FALSE(broken->search(QStringLiteral("report")).found);
}

TEST(UserPatternTest, ARunawayPatternGivesUpAsNoMatchWithTheReason) {
    const UserPattern::Search search = UserPattern::of(kRunaway)->search(kFiftyCharacterName);
    EXPECT_FALSE(search.found);
    EXPECT_TRUE(search.failure.contains(QStringLiteral("上限"))) << search.failure.toStdString();
    // Without the "!" the first greedy group takes all 50 letters and "$" holds at once.
    EXPECT_TRUE(UserPattern::of(kRunaway)->search(QString(50, u'a')).found);

    ConditionItem condition;
    condition.type = ConditionType::fileNameMatch;
    condition.operator_ = ConditionOperator::matches;
    condition.value = kRunaway;
    const EvaluationResult result = evaluateFileNameMatch(
        QStringLiteral("/d/") + kFiftyCharacterName + QStringLiteral(".txt"), condition);
    EXPECT_FALSE(result.matches);
    EXPECT_TRUE(result.reason.startsWith(QStringLiteral("文件名不匹配: ") + kFiftyCharacterName));
    EXPECT_TRUE(result.reason.contains(QStringLiteral("上限"))) << result.reason.toStdString();
}

TEST(UserPatternTest, ReplacesEveryMatchLiterally) {
    struct Case {
        const char *pattern;
        const char *text;
        const char *replacement;
        const char *expected;
    };
    // "x*" matches the empty text at positions 0, 1 and 2 of "ab", hence three dashes; "$1" goes
    // in as written, not as the captured "o".
    const Case cases[] = {
        {R"(\d+)", "setup-2024", "", "setup-"},
        {"(o)", "foo", "$1", "f$1$1"},
        {"x*", "ab", "-", "-a-b-"},
        {"票", "发票票", "单", "发单单"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(UserPattern::of(QString::fromUtf8(c.pattern))
                      ->replaceAll(QString::fromUtf8(c.text), QString::fromUtf8(c.replacement)),
                  QString::fromUtf8(c.expected))
            << c.pattern;
    }
    QString failure;
    // Giving up returns no text at all, so it differs from a replacement that found nothing to
    // change.
    EXPECT_FALSE(UserPattern::of(kRunaway)->replaceAll(kFiftyCharacterName, QStringLiteral("x"), &failure));
    EXPECT_TRUE(failure.contains(QStringLiteral("上限"))) << failure.toStdString();
}

} // namespace
} // namespace quillmarsh
