// A screen reader tells the rows of the condition tree apart: each is named by what it shows.
#include "presentation/condition_editor/rule_condition_step_state.h"
#include "presentation/rule_wizard/rule_wizard_content.h"
#include "presentation/support/surface_host.h"
#include "presentation/ui_module.h"
#include "services/conditions/condition_evaluator.h"
#include "services/tools/condition_tree_input.h"
#include "support/await_task.h"
#include "support/test_environment.h"

#include <QAccessible>
#include <QQuickItem>
#include <gtest/gtest.h>

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace {

// The label is a key, not the words shown: \"condTypeExt\" appears as \"File Type\" in English.
// \"exclude\" is present and false, so no row made here is negated.
QVariantMap leaf(const QString &type, const QString &label, const QString &op, const QString &value) {
    return {{"type", type},   {"label", label},   {"op", op},
            {"value", value}, {"isGroup", false}, {"exclude", false}};
}

// The logic joins only the items inside this group; how the group combines with its neighbours is
// decided by the level above.
QVariantMap group(const QString &logic, const QVariantList &items) {
    return {{"isGroup", true}, {"logic", logic}, {"items", items}, {"exclude", false}};
}

// A missing item, or one without an accessible interface, gives a text that equals no expected
// name, so the comparison fails with a readable message instead of a crash.
QString accessibleName(QQuickItem *item) {
    QAccessibleInterface *accessible = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("(no item)");
}

// Two rows that differ only by their value, and a row of a type without an operator in a group.
TEST(ConditionRowNames, ARowIsNamedByItsTypeOperatorAndValueInEitherLanguage) {
    const QVariantList tree{
        leaf("ext", "condTypeExt", "contains", ".pdf"),
        leaf("ext", "condTypeExt", "contains", ".docx"),
        QVariantMap{{"isGroup", true},
                    {"logic", "OR"},
                    {"items", QVariantList{leaf("pathExclude", "condTypePathExclude", "equals",
                                                "/home/user/Archive")}},
                    {"exclude", false}},
    };
    // The path row leaves out its operator: its leaf carries \"equals\", yet the expected name is
    // the type followed directly by the value.
    const struct {
        QString language;
        QStringList names;
    } cases[] = {
        {"zh_CN", {"文件类型 包含 .pdf", "文件类型 包含 .docx", "排除路径 /home/user/Archive"}},
        {"en_US", {"File Type Contains .pdf", "File Type Contains .docx", "Exclude Path /home/user/Archive"}},
    };
    for (const auto &[language, names] : cases) {
        SCOPED_TRACE(language.toStdString());
        // The look is applied before the step and the page are made, so the page loads with the
        // language already in place.
        applyLook({"light", language});
        // Declared before the host, so it is destroyed after it: the page holds a bare pointer to
        // this object and must not outlive it.
        RuleConditionStepState step;
        step.setInputs("AND", tree);
        SurfaceHost host(QSize(900, 600));
        ASSERT_TRUE(
            host.load(QUrl(QString::fromLatin1(kInterfaceRoot) + "condition_editor/RuleConditionStep.qml"),
                      {{"step", QVariant::fromValue(&step)}}))
            << host.warnings().join('\n').toStdString();
        EXPECT_EQ(accessibleName(host.find("conditionRow_0")), names[0]);
        EXPECT_EQ(accessibleName(host.find("conditionRow_1")), names[1]);
        // The name's suffix is the path of indexes through the tree: 2_0 is the first item of the
        // third top-level entry, the group.
        EXPECT_EQ(accessibleName(host.find("conditionRow_2_0")), names[2]);
        EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join('\n').toStdString();
    }
}

// A rule made through the command line with the short type words and no labels, as the tool
// layer stores it: an unlabelled leaf inside a group, and leaves of the type words the tree reader
// also takes ("content", "path", "fileAttributesCheck") and a label that is no text.
Rule ruleMadeByTheCommandLine(const char *conditions) {
    // One reading of the text fills both forms of the rule, the flat leaves and the JSON tree, so
    // the two cannot disagree. The groups survive only in the tree. The match mode is \"all\", so
    // the top-level entries must hold together.
    const RuleConditions read = readRuleConditions(ToolJson::parse(conditions));
    Rule rule;
    rule.matchMode = RuleMatchMode::all;
    rule.conditions = read.leaves;
    rule.conditionsJson = QString::fromStdString(read.tree.dump());
    rule.conditionsFormatVersion = QStringLiteral("1");
    return rule;
}

TEST(ConditionRowNames, ALeafWithoutALabelIsNamedByItsTypeInEitherLanguage) {
    // The tree has one plain leaf, a group of two and a group of four. In the last leaf the label
    // is the number 7, which must be passed over, so the row is named by its type, \"name\".
    const Rule rule = ruleMadeByTheCommandLine(R"([
        {"type":"ext","op":"contains","value":"pdf"},
        {"isGroup":true,"logic":"OR","items":[{"type":"name","op":"contains","value":"report"},
                                            {"type":"name","op":"contains","value":"invoice"}]},
        {"isGroup":true,"logic":"OR","items":[{"type":"content","op":"contains","value":"total"},
                                            {"type":"path","value":"/srv/old"},
                                            {"type":"fileAttributesCheck","value":"readOnly"},
                                            {"type":"name","op":"equals","value":"x","label":7}]}
    ])");
    // The names stand in the order of the rows listed below and are paired with them by index, so
    // a change to one list needs the same change in the other.
    const struct {
        QString language;
        QStringList names;
    } cases[] = {
        {"zh_CN",
         {"文件类型 包含 pdf", "文件名 包含 report", "文件名 包含 invoice", "内容关键字 包含 total",
          "排除路径 /srv/old", "文件属性 readOnly", "文件名 等于 x"}},
        {"en_US",
         {"File Type Contains pdf", "File Name Contains report", "File Name Contains invoice",
          "Content Keyword Contains total", "Exclude Path /srv/old", "File Attributes readOnly",
          "File Name Equals x"}},
    };
    // Groups have no entry of their own here, only their leaves: 1 + 2 + 4 gives seven rows.
    const QStringList rows{"conditionRow_0",   "conditionRow_1_0", "conditionRow_1_1", "conditionRow_2_0",
                           "conditionRow_2_1", "conditionRow_2_2", "conditionRow_2_3"};
    for (const auto &[language, names] : cases) {
        SCOPED_TRACE(language.toStdString());
        applyLook({"light", language});
        // The stored rule is turned into wizard content first, so the names are checked on the
        // tree that the conversion yields and not on the raw JSON.
        const RuleWizardContent content = rule_wizard_content::fromRule(rule);
        RuleConditionStepState step;
        step.setInputs(content.matchLogic, content.conditionTree);
        SurfaceHost host(QSize(900, 900));
        ASSERT_TRUE(
            host.load(QUrl(QString::fromLatin1(kInterfaceRoot) + "condition_editor/RuleConditionStep.qml"),
                      {{"step", QVariant::fromValue(&step)}}))
            << host.warnings().join('\n').toStdString();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(rows[i].toStdString());
            QQuickItem *row = host.find(rows[i]);
            // Stops the test if the row is absent; for the type item below this matters more,
            // since its property is read through the pointer.
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(accessibleName(row), names[i]);
            // The type shown in a row has the same index path under another prefix:
            // \"conditionRow_2_1\" leads to \"conditionType_2_1\".
            QQuickItem *type = host.find(QString(rows[i]).replace("conditionRow_", "conditionType_"));
            ASSERT_NE(type, nullptr);
            // Ties the spoken name to the type on screen. The added space demands whole words:
            // \"File Ty\" would not pass for \"File Type Contains pdf\", and an empty text would
            // not pass either. The second half allows a name that is the type alone.
            EXPECT_TRUE(names[i].startsWith(type->property("text").toString() + ' ') ||
                        names[i] == type->property("text").toString());
        }
        EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join('\n').toStdString();
    }
}

// The rule without labels matches exactly the files the same rule made in the wizard matches.
TEST(ConditionRowNames, ARuleWithoutLabelsMatchesAsTheSameRuleMadeInTheWizard) {
    const Rule unlabelled = ruleMadeByTheCommandLine(R"([
        {"type":"ext","op":"contains","value":"pdf"},
        {"isGroup":true,"logic":"OR","items":[{"type":"name","op":"contains","value":"report"},
                                            {"type":"name","op":"contains","value":"invoice"}]}
    ])");
    RuleWizardContent made;
    made.matchLogic = "AND";
    // The same conditions as above, now with labels and built as wizard content; writeInto() then
    // turns them into the rule to compare with.
    made.conditionTree = {leaf("ext", "condTypeExt", "contains", "pdf"),
                          group("OR", {leaf("name", "condTypeName", "contains", "report"),
                                       leaf("name", "condTypeName", "contains", "invoice")})};
    Rule wizard;
    rule_wizard_content::writeInto(wizard, made, "pdf reports");

    TempFolder tmp;
    ConditionEvaluator evaluator;
    const struct {
        const char *name;
        // A match needs the extension and one of the two names. \"notes.pdf\" meets only the first
        // and \"report.txt\" only the second, so joining the two with \"or\" would show up in both
        // rows.
        bool matches;
    } files[] = {
        {"report-2026.pdf", true}, {"invoice 7.pdf", true}, {"notes.pdf", false}, {"report.txt", false}};
    for (const auto &[name, matches] : files) {
        // The content plays no part, as the conditions look only at extension and name.
        const QString path = tmp.write(name, "x");
        // Pointers to the two rules rather than copies, so the failure message can tell by address
        // which one gave the wrong answer.
        const Rule *rules[] = {&unlabelled, &wizard};
        for (const Rule *rule : rules) {
            // The JSON is dereferenced without a check, so both ways of making a rule must have
            // set it. The mode joining the top-level entries is passed separately from the tree,
            // each rule using its own.
            const EvaluationResult answer =
                awaitTask(evaluator.evaluateFromConditionsJson(*rule->conditionsJson, path, rule->matchMode));
            EXPECT_EQ(answer.matches, matches) << name << (rule == &wizard ? " (wizard)" : " (command line)");
        }
    }
}

} // namespace
