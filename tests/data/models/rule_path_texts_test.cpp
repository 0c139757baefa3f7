// A rule whose texts that name places hold U+0000, raw or escaped in its stored JSON, is invalid.
#include "data/models/rule_path_texts.h"

#include <gtest/gtest.h>

namespace quillmarsh {
namespace {

Rule ruleWithStep(const std::optional<QString> &destination, const std::optional<QString> &params) {
    Rule rule;
    rule.sourceDirs = {QStringLiteral("/home/user/in")};
    ActionItem step;
    step.destination = destination;
    step.params = params;
    rule.actions = {step};
    return rule;
}

TEST(RulePathTexts, ANulInAPlaceTextRawOrEscapedMakesTheRuleInvalid) {
    const QString nul(QChar(u'\0'));
    struct Case {
        const char *what;
        std::optional<QString> destination;
        std::optional<QString> params;
        bool holdsNul;
    };
    const Case cases[] = {
        {"clean", QStringLiteral("/home/user/out"), QStringLiteral(R"({"subPath":"a/b"})"), false},
        {"no params", QStringLiteral("/home/user/out"), std::nullopt, false},
        {"raw in the destination", QStringLiteral("/home/user/o") + nul + QStringLiteral("ut"), std::nullopt, true},
        {"escaped in a parameter", QStringLiteral("/out"), QStringLiteral(R"({"subPath":"a\u0000b"})"), true},
        {"escaped in a key", QStringLiteral("/out"), QStringLiteral(R"({"a\u0000":1})"), true},
        // An escaped backslash followed by the letters: no NUL.
        {"a backslash and the letters", QStringLiteral("/out"), QStringLiteral(R"({"subPath":"a\\u0000b"})"), false},
        {"the letters in text that is not JSON", QStringLiteral("/out"), QStringLiteral(R"({"subPath":"\u0000)"),
         false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ruleHoldsNulPath(ruleWithStep(c.destination, c.params)), c.holdsNul) << c.what;
    }
    Rule meta = ruleWithStep(std::nullopt, std::nullopt);
    meta.sourceDirsMeta = QStringLiteral(R"([{"path":"/in\u0000"}])");
    EXPECT_TRUE(ruleHoldsNulPath(meta));
}

} // namespace
} // namespace quillmarsh
