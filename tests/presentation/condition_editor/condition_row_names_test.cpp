// A screen reader tells the rows of the condition tree apart: each is named by what it shows.
#include "presentation/condition_editor/rule_condition_step_state.h"
#include "presentation/support/surface_host.h"
#include "presentation/ui_module.h"

#include <QAccessible>
#include <QQuickItem>
#include <gtest/gtest.h>

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace {

QVariantMap leaf(const QString &type, const QString &label, const QString &op, const QString &value) {
    return {{"type", type}, {"label", label}, {"op", op}, {"value", value}, {"isGroup", false}, {"exclude", false}};
}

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
                    {"items", QVariantList{leaf("pathExclude", "condTypePathExclude", "equals", "/home/user/Archive")}},
                    {"exclude", false}},
    };
    const struct {
        QString language;
        QStringList names;
    } cases[] = {
        {"zh_CN", {"文件类型 包含 .pdf", "文件类型 包含 .docx", "排除路径 /home/user/Archive"}},
        {"en_US", {"File Type Contains .pdf", "File Type Contains .docx", "Exclude Path /home/user/Archive"}},
    };
    for (const auto &[language, names] : cases) {
        SCOPED_TRACE(language.toStdString());
        applyLook({"light", language});
        RuleConditionStepState step;
        step.setInputs("AND", tree);
        SurfaceHost host(QSize(900, 600));
        ASSERT_TRUE(host.load(QUrl(QString::fromLatin1(kInterfaceRoot) + "condition_editor/RuleConditionStep.qml"),
                              {{"step", QVariant::fromValue(&step)}}))
            << host.warnings().join('\n').toStdString();
        EXPECT_EQ(accessibleName(host.find("conditionRow_0")), names[0]);
        EXPECT_EQ(accessibleName(host.find("conditionRow_1")), names[1]);
        EXPECT_EQ(accessibleName(host.find("conditionRow_2_0")), names[2]);
        EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join('\n').toStdString();
    }
}

} // namespace
