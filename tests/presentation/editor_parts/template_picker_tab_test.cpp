// The template body of the condition and action overlays over the test's real store, and the
// remembered input modes in its real settings file.
#include "presentation/editor_parts/template_picker_tab_state.h"
#include "presentation/editor_parts/template_tab_preference.h"

#include "data/repositories/library_repository.h"
#include "data/services/database_service.h"
#include "data/services/settings_store.h"
#include "support/process_services.h"

#include <QSignalSpy>
#include <QUuid>
#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

// Saves a template with a fresh uuid through the repository and returns the same record, so a test
// can compare its uuid later. The kind chooses the save method and the content: an empty JSON list
// of conditions, or one move action. Each caller here runs test::processServices() first, because
// the repository takes the store from DatabaseService.
Rule storedTemplate(RuleKind kind, const QString &owner, const QString &name, const QString &description) {
    Rule rule;
    rule.kind = kind;
    rule.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    rule.uid = owner;
    rule.name = name;
    rule.description = description;
    LibraryRepository library(DatabaseService::instance().store());
    if (kind == RuleKind::conditionTemplate) {
        rule.conditionsJson = QStringLiteral("[]");
        library.saveConditionTemplate(rule);
    } else {
        ActionItem move;
        move.destination = QStringLiteral("/x");
        rule.actions = {move};
        library.saveActionTemplate(rule);
    }
    return rule;
}

// First in this program: the store is not built yet, so the load fails until it is.
TEST(TemplatePickerTab, AFailedLoadShowsTheErrorAndARetryLoadsAgain) {
    TemplatePickerTabState picker;
    EXPECT_TRUE(picker.loading()) << "a new picker shows the progress bar";
    picker.setOwnerId("7");
    picker.loadTemplates();
    EXPECT_FALSE(picker.loading());
    ASSERT_TRUE(picker.hasError());
    // The text must name the service, which tells this failure from some other load error.
    EXPECT_TRUE(picker.error().contains("DatabaseService")) << picker.error().toStdString();

    test::processServices();
    storedTemplate(RuleKind::conditionTemplate, "7", "Pictures", "");
    // Connected after the failed load, so only the retry is recorded. The exact list also limits
    // the signals to two, one as the load starts and one as it ends, both sent before
    // loadTemplates() returns.
    QList<bool> loadingSeen;
    QObject::connect(&picker, &TemplatePickerTabState::stateChanged, [&] { loadingSeen.append(picker.loading()); });
    picker.loadTemplates();
    EXPECT_EQ(loadingSeen, (QList<bool>{true, false})) << "the retry shows the progress bar first";
    EXPECT_FALSE(picker.hasError());
    // The owner set before the failed load still counts on the retry. No other test here uses
    // owner 7, so the count does not depend on them.
    ASSERT_EQ(picker.cards().size(), 1);
}

TEST(TemplatePickerTab, ListsTheOwnersTemplatesOfItsKindByNameAndHandsOneBack) {
    test::processServices();
    // Zip is saved before Archive, so finding Archive first shows the order comes from the name
    // and not from saving.
    storedTemplate(RuleKind::actionTemplate, "8", "Zip", "pack it");
    const Rule archive = storedTemplate(RuleKind::actionTemplate, "8", "Archive", "");
    // The next two must be left out: one has the right kind but another owner, the other the right
    // owner but another kind. Without either filter the count would be 3 instead of 2.
    storedTemplate(RuleKind::actionTemplate, "9", "Other owner", "");
    storedTemplate(RuleKind::conditionTemplate, "8", "A condition", "");

    TemplatePickerTabState picker;
    picker.setTemplateKind("action");
    picker.setOwnerId("8");
    picker.loadTemplates();
    const QVariantList cards = picker.cards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0].toMap(), (QVariantMap{{"name", "Archive"}, {"description", ""}, {"isCondition", false}}));
    EXPECT_EQ(cards[1].toMap().value("description"), "pack it");

    QList<Rule> picked;
    QObject::connect(&picker, &TemplatePickerTabState::templateSelected, [&](const Rule &record) { picked.append(record); });
    picker.select(0);
    // With two cards the valid indexes are 0 and 1, so 2 is just past the end and must emit
    // nothing; picked stays at one record.
    picker.select(2);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0].uuid, archive.uuid);
}

TEST(TemplatePickerTab, CardsShowNameDescriptionAndKindOrUnknownTemplate) {
    Rule condition;
    condition.kind = RuleKind::conditionTemplate;
    condition.name = "Photos";
    EXPECT_EQ(TemplatePickerTabState::templateCard(condition),
              (QVariantMap{{"name", "Photos"}, {"description", ""}, {"isCondition", true}}));
    Rule action = condition;
    action.kind = RuleKind::actionTemplate;
    action.description = "sorts them";
    EXPECT_EQ(TemplatePickerTabState::templateCard(action),
              (QVariantMap{{"name", "Photos"}, {"description", "sorts them"}, {"isCondition", false}}));
    // Name and description are still "Photos" and "sorts them", yet the card shows neither: a kind
    // that is not one of the two template kinds gets the fallback name, an empty description and
    // isCondition true.
    Rule unreadable = action;
    unreadable.kind = RuleKind::autoSort;
    EXPECT_EQ(TemplatePickerTabState::templateCard(unreadable),
              (QVariantMap{{"name", "未知模板"}, {"description", ""}, {"isCondition", true}}));
}

TEST(TemplatePickerTab, EmptyStatesKeepTheirChineseTextsForEachKind) {
    test::processServices();
    TemplatePickerTabState picker;
    // No kind is set, so this also checks that a new picker lists condition templates. An owner
    // without templates is an empty result and not an error.
    picker.setOwnerId("nobody-has-templates");
    picker.loadTemplates();
    EXPECT_TRUE(picker.cards().isEmpty());
    EXPECT_FALSE(picker.hasError());
    EXPECT_EQ(picker.emptyTitle(), "暂无条件模板");
    EXPECT_EQ(picker.emptyHint(), "请先在「条件库」中创建模板");
    // The texts follow the kind at once, with no second load.
    picker.setTemplateKind("action");
    EXPECT_EQ(picker.emptyTitle(), "暂无动作模板");
    EXPECT_EQ(picker.emptyHint(), "请先在「动作库」中创建模板");
}

TEST(TemplateTabPreference, EachStepKeepsItsOwnModeManualUntilChosen) {
    // The modes outlive a picker in the settings file, so both keys are removed first; otherwise a
    // stored value could hide the default.
    SettingsStore().remove("rule_condition_tab_mode");
    SettingsStore().remove("rule_action_tab_mode");
    EXPECT_EQ(TemplateTabPreference::getConditionMode(), "manual");
    EXPECT_EQ(TemplateTabPreference::getActionMode(), "manual");
    TemplateTabPreference::setConditionMode("template");
    EXPECT_EQ(TemplateTabPreference::getConditionMode(), "template");
    EXPECT_EQ(TemplateTabPreference::getActionMode(), "manual");
    TemplateTabPreference::setActionMode("template");
    // Read by its raw key, because a getter and setter that shared a wrong key would still agree
    // with each other.
    EXPECT_EQ(SettingsStore().getString("rule_action_tab_mode"), QStringLiteral("template"));
}

} // namespace
