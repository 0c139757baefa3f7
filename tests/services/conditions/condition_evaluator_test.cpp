/*
 * Checks how a rule's conditions are decided for one file, from single conditions up to nested
 * groups. Stored JSON is turned into either a flat list, joined by the match mode, or an
 * expression over names such as C0 and C1, which is then parsed and evaluated. The list stops as
 * soon as the outcome is certain, while an expression evaluates both sides. All roads share a
 * result cache driven by a clock the tests move by hand, and its size shows which conditions were
 * really evaluated. The reason texts are compared exactly because they reveal the road taken.
 */
#include "services/conditions/condition_error.h"
#include "services/conditions/condition_evaluator.h"
#include "services/conditions/condition_tree.h"

#include "support/await_task.h"
#include "support/test_environment.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace quillmarsh;
using quillmarsh::test::awaitTask;
using quillmarsh::test::TempFolder;
using Op = ConditionOperator;

namespace {

// The type is left at its default, which compares the name without its extension: "a" holds for
// "a.txt".
ConditionItem nameIs(const QString &name) {
    ConditionItem item;
    item.operator_ = Op::equals;
    item.value = name;
    return item;
}

// The operator is left at its default of equality, and a bare number counts bytes, so "1" holds
// for the one-character file.
ConditionItem sizeIs(const char *size) {
    ConditionItem item;
    item.type = ConditionType::fileSizeCheck;
    item.value = QString(size);
    return item;
}

// Nodes of a condition tree, written as the rule wizard writes them.
QString leafNode(const char *type, const char *op, const char *value) {
    // The value is pasted in without JSON escaping, so it must not contain quotes or backslashes.
    return QStringLiteral(
               R"({"type":"%1","label":"","op":"%2","value":"%3","isGroup":false,"exclude":false})")
        .arg(type, op, value);
}

QString groupNode(const char *logic, const QStringList &items) {
    return QStringLiteral(R"({"isGroup":true,"logic":"%1","items":[%2],"exclude":false})")
        .arg(logic, items.join(','));
}

QString tree(const QStringList &nodes) {
    return u'[' + nodes.join(',') + u']';
}

// Groups nested `levels` deep around one leaf.
QString nestedTree(int levels) {
    // Each level opens an object and its item list, and "]}" closes both. Two levels give one leaf
    // inside a group inside a group, within the outer array.
    const QString open = QStringLiteral(R"({"isGroup":true,"logic":"AND","items":[)");
    return u'[' + open.repeated(levels) + leafNode("name", "equals", "a") +
           QStringLiteral("]}").repeated(levels) + u']';
}

// The evaluator has its cache on and reads the time from the fixture, so moving `now` ages the
// entries without waiting. Each test starts with an empty cache.
class EvaluatorTest : public ::testing::Test {
protected:
    EvaluationResult chain(const QList<ConditionItem> &items, RuleMatchMode mode, int depth = 0) {
        return awaitTask(evaluator.evaluateChain(items, mode, file, depth));
    }
    EvaluationResult fromJson(const QString &json, RuleMatchMode mode = RuleMatchMode::all) {
        return awaitTask(evaluator.evaluateFromConditionsJson(json, file, mode));
    }
    EvaluationResult expression(const QString &text, int depth = 1) {
        // C0 and C2 hold for the file "a.txt", C1 does not.
        const QHash<QString, ConditionItem> named = {
            {"C0", nameIs("a")}, {"C1", nameIs("b")}, {"C2", sizeIs("1")}};
        return awaitTask(evaluator.evaluateExpression(text, named, file, depth));
    }

    // The order of the members matters: the two paths are made from the folder, so it has to be
    // initialized before them.
    TempFolder folder;
    QString file = folder.write("a.txt", "x");
    QString missing = folder.file("missing.txt");
    DateTime now = DateTime::now();
    ConditionEvaluator evaluator{true, [this] { return now; }};
};

} // namespace

// With no conditions, "all" holds and "any" does not. A failing "all" passes on the reason of the
// condition that failed, which names the file and not the wanted value: "a" here, although "b" was
// asked for. The other outcomes get a general reason.
TEST_F(EvaluatorTest, ChainJoinsByModeAndStopsWhenDecided) {
    const struct {
        QList<ConditionItem> items;
        RuleMatchMode mode;
        bool matches;
        const char *reason;
    } cases[] = {
        {{}, RuleMatchMode::all, true, "无条件限制"},
        {{}, RuleMatchMode::any, false, "无条件限制(OR模式不匹配)"},
        {{nameIs("a"), sizeIs("1")}, RuleMatchMode::all, true, "所有条件匹配"},
        {{nameIs("a"), nameIs("b"), sizeIs("1")}, RuleMatchMode::all, false, "文件名不匹配: a"},
        {{nameIs("b"), sizeIs("1")}, RuleMatchMode::any, true, "任一条件匹配"},
        {{nameIs("b"), sizeIs("2")}, RuleMatchMode::any, false, "无匹配条件"},
    };
    for (const auto &c : cases) {
        const EvaluationResult result = chain(c.items, c.mode);
        EXPECT_EQ(result.matches, c.matches) << c.reason;
        EXPECT_EQ(result.reason, QString::fromUtf8(c.reason));
    }
    // Decided at the first condition each time: the second is never evaluated, so never kept.
    const qsizetype before = evaluator.cacheSize();
    chain({nameIs("zz"), sizeIs("7")}, RuleMatchMode::all);
    chain({sizeIs("1"), sizeIs("8")}, RuleMatchMode::any);
    // Only the name "zz" is new. Size "1" was cached in the loop above, and evaluating either
    // second condition would have added more entries.
    EXPECT_EQ(evaluator.cacheSize(), before + 1);
}

// The depth is tested before the presence of the file: at 51 a missing file still gets the depth
// reason. A depth of 50 is allowed.
TEST_F(EvaluatorTest, ChainAnswersMissingFilesAndDepthBeforeLookingAtTheFile) {
    EXPECT_EQ(awaitTask(evaluator.evaluateChain({nameIs("a")}, RuleMatchMode::all, missing)).reason,
              "文件不存在");
    EXPECT_EQ(awaitTask(evaluator.evaluateChain({nameIs("a")}, RuleMatchMode::all, missing, 51)).reason,
              "条件嵌套过深(超过50层)");
    EXPECT_TRUE(chain({nameIs("a")}, RuleMatchMode::all, 50).matches);
}

// Leaves are numbered in reading order, straight through all groups, and each group becomes a pair
// of parentheses. The top level is joined by the rule's mode, a group by its own logic. In the
// third case the outer group takes C0 to C2, so the leaf after it is C3. A group without items
// becomes "()", which is built without complaint and refused only when it is evaluated.
TEST(ConditionTree, BuildsTheExpressionOfNestedGroups) {
    const QString ext = leafNode("ext", "contains", "mp3,wav");
    const QString size = leafNode("size", "greaterThan", "10MB");
    const QString mtime = leafNode("mtime", "before", "30");
    const struct {
        QString json;
        RuleMatchMode mode;
        const char *expression;
    } cases[] = {
        {tree({ext, groupNode("OR", {size, mtime})}), RuleMatchMode::all, "C0 AND (C1 OR C2)"},
        {tree({ext, groupNode("OR", {size, mtime})}), RuleMatchMode::any, "C0 OR (C1 OR C2)"},
        {tree({groupNode("AND", {ext, groupNode("OR", {size, mtime})}), mtime}), RuleMatchMode::any,
         "(C0 AND (C1 OR C2)) OR C3"},
        // Only the exact "AND" joins by AND.
        {tree({groupNode("and", {ext, size})}), RuleMatchMode::all, "(C0 OR C1)"},
        {tree({ext, groupNode("AND", {})}), RuleMatchMode::all, "C0 AND ()"},
        {tree({ext, R"({"isGroup":true,"items":null})"}), RuleMatchMode::all, "C0 AND ()"},
    };
    for (const auto &c : cases) {
        const ConditionTree built = buildConditionTree(c.json, c.mode);
        EXPECT_TRUE(built.hasGroups);
        EXPECT_EQ(built.expression, QString::fromLatin1(c.expression));
    }
    // The names in the expression mean nothing by themselves; the map built along with it must tie
    // C0, C1 and C2 to the leaves in the same order.
    const ConditionTree first = buildConditionTree(cases[0].json, RuleMatchMode::all);
    EXPECT_EQ(first.named.value("C0").type, ConditionType::extensionFilter);
    EXPECT_EQ(first.named.value("C1").operator_, Op::greaterThan);
    EXPECT_EQ(first.named.value("C2").value, "30");
}

// Reading a leaf does not fail on missing or unknown words: the type falls back to a name match
// and the operator to equality. A missing or null value stays absent rather than empty, and the
// number 10 is read as the text "10". "fileAttributesCheck" is accepted because it is itself one
// of the type words.
TEST(ConditionTree, ReadsLeavesByTypeWordAndOperatorName) {
    using nlohmann::json;
    const struct {
        json node;
        ConditionType type;
        Op op;
        std::optional<QString> value;
    } cases[] = {
        {{{"type", "ext"}, {"op", "notContains"}, {"value", "jpg"}},
         ConditionType::extensionFilter,
         Op::notContains,
         "jpg"},
        {{{"type", "content"}, {"op", "contains"}, {"value", "a"}},
         ConditionType::contentKeywordMatch,
         Op::contains,
         "a"},
        {{{"type", "fileAttributesCheck"}}, ConditionType::fileAttributesCheck, Op::equals, std::nullopt},
        {{{"type", "path"}, {"value", nullptr}}, ConditionType::pathExclude, Op::equals, std::nullopt},
        {{{"type", "size"}, {"value", 10}}, ConditionType::fileSizeCheck, Op::equals, "10"},
        // Enumeration names are not type words, and operator names are matched exactly.
        {{{"type", "extensionFilter"}, {"op", "Contains"}, {"value", "x"}},
         ConditionType::fileNameMatch,
         Op::equals,
         "x"},
        {json::object(), ConditionType::fileNameMatch, Op::equals, std::nullopt},
    };
    for (const auto &c : cases) {
        const ConditionItem item = conditionItemFromNode(c.node);
        EXPECT_EQ(item.type, c.type) << c.node.dump();
        EXPECT_EQ(item.operator_, c.op) << c.node.dump();
        EXPECT_EQ(item.value, c.value) << c.node.dump();
    }
}

TEST_F(EvaluatorTest, TreeOfLeavesTakesTheChainRoadAndGroupsTheExpressionRoad) {
    const QString yes = leafNode("name", "equals", "a");
    const QString no = leafNode("name", "equals", "b");
    // The chain names the failing leaf; the expression answers for the whole.
    EXPECT_EQ(fromJson(tree({yes, no})).reason, "文件名不匹配: a");
    EXPECT_EQ(fromJson(tree({yes, no}), RuleMatchMode::any).reason, "任一条件匹配");
    // One group anywhere sends the whole tree down the expression road, here as "C0 AND (C1 OR
    // C2)".
    EXPECT_EQ(fromJson(tree({yes, groupNode("OR", {no, yes})})).reason, "AND条件满足");
    EXPECT_EQ(fromJson(tree({no, groupNode("OR", {no})}), RuleMatchMode::any).reason, "OR条件均不满足");
    // The text "true" does not make a group.
    EXPECT_EQ(fromJson(R"([{"isGroup":"true","type":"name","value":"a"}])").reason, "所有条件匹配");
    // The empty group spoils the whole expression, although the first leaf holds.
    EXPECT_EQ(fromJson(tree({yes, groupNode("OR", {})})).reason,
              "表达式解析失败: Exception: 期望条件名称或括号表达式");
}

// Text that can't be decoded and JSON that is not an array share one reason, and an element that
// is not an object gets its own. Faulty items inside a group are not turned into a result but
// raise ConditionError, so a caller has to handle both.
TEST_F(EvaluatorTest, MalformedTreesAnswerOrRaise) {
    EXPECT_EQ(fromJson("not json").reason, "条件JSON解析失败");
    EXPECT_EQ(fromJson(R"({"type":"name"})").reason, "条件JSON解析失败");
    EXPECT_EQ(fromJson(R"([{"type":"name"}, 3])").reason, "条件结构异常: Exception: 条件项不是对象类型");
    EXPECT_THROW(fromJson(R"([{"isGroup":true,"items":"C0"}])"), ConditionError);
    EXPECT_THROW(fromJson(R"([{"isGroup":true,"items":[1]}])"), ConditionError);
}

TEST_F(EvaluatorTest, GroupsNestedBeyondFiftyLevelsAreRefused) {
    EXPECT_TRUE(fromJson(nestedTree(50)).matches);
    const EvaluationResult deep = fromJson(nestedTree(51));
    EXPECT_FALSE(deep.matches);
    EXPECT_EQ(deep.reason, "表达式嵌套过深(超过50层)");
    // Deeper than any stored text may nest: undecodable, never recursed into.
    EXPECT_EQ(fromJson(nestedTree(200000)).reason, "条件JSON解析失败");
}

// Faults in the expression don't raise: they come back as a result that does not match, with the
// parser's message in the reason. Names are case-sensitive, so "c0" is unknown although keywords
// may be written in any case.
TEST_F(EvaluatorTest, ExpressionErrorsBecomeReasons) {
    const struct {
        QString text;
        const char *reason;
    } cases[] = {
        {"(C0 AND C2", "表达式解析失败: Exception: 缺少闭合括号"},
        {"C0 AND C9", "表达式解析失败: Exception: 未知条件: C9"},
        {"c0", "表达式解析失败: Exception: 未知条件: c0"},
        {"()", "表达式解析失败: Exception: 期望条件名称或括号表达式"},
        {"C0 AND", "表达式解析失败: Exception: 期望条件名称或括号表达式"},
        {"C0 C1", "表达式解析失败: Exception: 表达式末尾有未解析内容: C1"},
        // A keyword must stand alone: "ORC1" is a name run, left over.
        {"C0 ORC1", "表达式解析失败: Exception: 表达式末尾有未解析内容: ORC1"},
        {"", "表达式解析失败: Exception: 期望条件名称或括号表达式"},
        {QString(60, u'(') + "C0" + QString(60, u')'), "表达式嵌套过深(超过50层)"},
    };
    for (const auto &c : cases) {
        const EvaluationResult result = expression(c.text);
        EXPECT_FALSE(result.matches) << c.text.toStdString();
        EXPECT_EQ(result.reason, QString::fromUtf8(c.reason));
    }
    // A start depth of 51 is refused for a bare name, without a single parenthesis.
    EXPECT_EQ(expression("C0", 51).reason, "表达式嵌套过深(超过50层)");
    EXPECT_EQ(awaitTask(evaluator.evaluateExpression("C0", {{"C0", nameIs("a")}}, missing, 1)).reason,
              "文件不存在");
}

// A lone name keeps the reason of its condition, even inside fifty parentheses; as soon as AND or
// OR joins something, the reason speaks for the whole. Tabs, line breaks, the ideographic space
// and the no-break space all separate words.
TEST_F(EvaluatorTest, ExpressionsBindAndTighterThanOrAndIgnoreKeywordCase) {
    const struct {
        QString text;
        bool matches;
        const char *reason;
    } cases[] = {
        {"C0", true, "文件名匹配: a"},
        {"C0 and C2", true, "AND条件满足"},
        {"C0 AnD C1", false, "AND条件不满足"},
        {"C1 or C0", true, "OR条件满足"},
        {"C1 OR C1 OR C1", false, "OR条件均不满足"},
        // (C0 OR C1) AND C1 would fail; C0 OR (C1 AND C1) holds.
        {"C0 OR C1 AND C1", true, "OR条件满足"},
        {"(C0 OR C1) AND C1", false, "AND条件不满足"},
        {QString::fromUtf8("\u3000C0\tAND\n(C1 OR C2)\u00a0"), true, "AND条件满足"},
        {QString(50, u'(') + "C0" + QString(50, u')'), true, "文件名匹配: a"},
    };
    for (const auto &c : cases) {
        const EvaluationResult result = expression(c.text);
        EXPECT_EQ(result.matches, c.matches) << c.text.toStdString();
        EXPECT_EQ(result.reason, QString::fromUtf8(c.reason)) << c.text.toStdString();
    }
}

// C0 alone decides the OR, yet C1 is cached too, which makes two entries. In the AND, C1 is false
// and already cached, but C2 is still evaluated and becomes the third. The flat list would have
// stopped early in both cases.
TEST_F(EvaluatorTest, BothSidesOfAndAndOrAreEvaluated) {
    EXPECT_TRUE(expression("C0 OR C1").matches);
    EXPECT_EQ(evaluator.cacheSize(), 2);
    EXPECT_FALSE(expression("C1 AND C2").matches);
    EXPECT_EQ(evaluator.cacheSize(), 3);
}

TEST_F(EvaluatorTest, CacheAnswersForSixtySecondsEvenAfterTheFileChanged) {
    const FileHandle handle(file);
    EXPECT_TRUE(awaitTask(evaluator.evaluate(sizeIs("1"), file, handle)).matches);
    // The file grows to two bytes, so a fresh evaluation of size "1" would fail and a match can
    // only come from the cache. A new handle is used for it, so that no file status read earlier
    // can explain the old answer.
    folder.write("a.txt", "xy");
    now = now.addMicros(60999999); // 60 whole seconds old
    const FileHandle changed(file);
    const EvaluationResult cached = awaitTask(evaluator.evaluate(sizeIs("1"), file, changed));
    EXPECT_TRUE(cached.matches);
    ASSERT_TRUE(cached.cachedAt.has_value());
    // The age is cut to whole seconds: 60.999999 counted as 60 and was still good, while this step
    // makes it 61, and the file is read again.
    now = now.addMicros(1);
    EXPECT_FALSE(awaitTask(evaluator.evaluate(sizeIs("1"), file, changed)).matches);
}

// If the missing file were cached, the file written here would go on being reported as missing
// until the entry ran out.
TEST_F(EvaluatorTest, AMissingFileIsNotCached) {
    EXPECT_EQ(awaitTask(evaluator.evaluate(nameIs("missing"), missing, FileHandle(missing))).reason,
              "文件不存在");
    EXPECT_EQ(evaluator.cacheSize(), 0);
    folder.write("missing.txt");
    EXPECT_TRUE(awaitTask(evaluator.evaluate(nameIs("missing"), missing, FileHandle(missing))).matches);
}

TEST_F(EvaluatorTest, CacheKeepsTheNewest250OnceItHoldsMoreThan500) {
    const FileHandle handle(file);
    const auto evaluateValue = [&](int i) {
        // One millisecond per evaluation gives each entry its own stamp, and 502 of them stay far
        // below the age limit, so only the size can drop entries.
        now = now.addMSecs(1);
        awaitTask(evaluator.evaluate(nameIs(QString::number(i)), file, handle));
    };
    for (int i = 0; i <= 500; ++i) {
        evaluateValue(i);
    }
    EXPECT_EQ(evaluator.cacheSize(), 501);
    // The trim comes before the new result is stored. At 501 entries the limit of 500 is passed,
    // the newest 250 (values 251 to 500) stay, and 501 is added: 251.
    evaluateValue(501);
    EXPECT_EQ(evaluator.cacheSize(), 251);
    evaluateValue(500); // among the newest: still cached
    EXPECT_EQ(evaluator.cacheSize(), 251);
    evaluateValue(0); // among the oldest: dropped, so evaluated again
    EXPECT_EQ(evaluator.cacheSize(), 252);
}

TEST_F(EvaluatorTest, TrimKeepsTheNewestByTimeAfterTheClockSteppedBack) {
    const FileHandle handle(file);
    const auto evaluateValue = [&](int i) {
        now = now.addMSecs(1);
        awaitTask(evaluator.evaluate(nameIs(QString::number(i)), file, handle));
    };
    for (int i = 0; i < 300; ++i) {
        evaluateValue(i);
    }
    now = now.addSecs(-30); // kept after these, yet stamped earlier
    for (int i = 300; i <= 501; ++i) {
        evaluateValue(i);
    }
    // The first 300 entries carry later stamps than the 202 that follow. When 501 is evaluated,
    // the newest 250 by stamp are the values 50 to 299, so everything from 300 to 500 goes,
    // although it was stored last. With 501 itself that makes 251.
    EXPECT_EQ(evaluator.cacheSize(), 251);
    evaluateValue(299); // stamped latest of all: still cached
    EXPECT_EQ(evaluator.cacheSize(), 251);
    evaluateValue(500); // kept just before the trim, yet among the oldest stamps: evaluated again
    EXPECT_EQ(evaluator.cacheSize(), 252);
}

// The two old entries go although nobody asks for them again; the third evaluation clears them out
// and then stores its own result, which leaves one.
TEST_F(EvaluatorTest, StaleEntriesAreDroppedAtTheNextEvaluation) {
    const FileHandle handle(file);
    awaitTask(evaluator.evaluate(nameIs("a"), file, handle));
    awaitTask(evaluator.evaluate(nameIs("b"), file, handle));
    now = now.addSecs(61);
    awaitTask(evaluator.evaluate(nameIs("c"), file, handle));
    EXPECT_EQ(evaluator.cacheSize(), 1);
}

// The same steps as in the cached case, but here the second evaluation sees the two-byte file at
// once, and nothing is stored.
TEST(ConditionEvaluator, WithoutCacheEveryEvaluationReadsTheFile) {
    TempFolder folder;
    const QString file = folder.write("a.txt", "x");
    ConditionEvaluator evaluator(false, &DateTime::now);
    EXPECT_TRUE(awaitTask(evaluator.evaluate(sizeIs("1"), file, FileHandle(file))).matches);
    folder.write("a.txt", "xy");
    EXPECT_FALSE(awaitTask(evaluator.evaluate(sizeIs("1"), file, FileHandle(file))).matches);
    EXPECT_EQ(evaluator.cacheSize(), 0);
}

// A scan's listing stands for the file's presence; its status is read only when a condition (or
// a step) needs it, and from then on answers.
TEST(ConditionEvaluator, AListedFileIsReadOnlyWhenAConditionNeedsItsStatus) {
    TempFolder folder;
    const QString file = folder.write("a.txt", "x");
    ConditionEvaluator evaluator(false, &DateTime::now);
    const FileHandle listed = FileHandle::listed(file, nullptr);
    // Removed after the listing, so the handle's belief and the disk disagree from here on. A name
    // condition needs only the path and still matches; a size condition has to look at the disk
    // and fails.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_TRUE(awaitTask(evaluator.evaluate(nameIs("a"), file, listed)).matches);
    EXPECT_FALSE(awaitTask(evaluator.evaluate(sizeIs("1"), file, listed)).matches);
    // Has to come after the size condition, which made the handle read the status; the handle now
    // answers from that reading and no longer from the listing.
    EXPECT_FALSE(listed.exists());
}
