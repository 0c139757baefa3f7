/*
 * Reads and writes the tab modes of the condition and action steps under two separate keys,
 * through a SettingsStore made for each call. The getters and setters let exceptions pass;
 * rememberTabMode turns them into a logged warning.
 */
#include "presentation/editor_parts/template_tab_preference.h"

#include "core/error_text.h"
#include "data/services/settings_store.h"

#include <QLoggingCategory>

namespace quillmarsh {

namespace {

Q_LOGGING_CATEGORY(lcTabMode, "quillmarsh.rule_wizard.tab_mode")

const QString kConditionKey = QStringLiteral("rule_condition_tab_mode");
const QString kActionKey = QStringLiteral("rule_action_tab_mode");

QString modeAt(const QString &key) {
    // Stored text is returned as it is, without a check against the known modes.
    return SettingsStore().getString(key).value_or(QStringLiteral("manual"));
}

} // namespace

QString TemplateTabPreference::getConditionMode() {
    return modeAt(kConditionKey);
}

void TemplateTabPreference::setConditionMode(const QString &mode) {
    SettingsStore().setString(kConditionKey, mode);
}

QString TemplateTabPreference::getActionMode() {
    return modeAt(kActionKey);
}

void TemplateTabPreference::setActionMode(const QString &mode) {
    SettingsStore().setString(kActionKey, mode);
}

// store is a plain function pointer, so it takes a static setter such as setActionMode but no
// capturing lambda.
void rememberTabMode(void (*store)(const QString &), const QString &mode) {
    try {
        store(mode);
    } catch (...) {
        qCWarning(lcTabMode).noquote() << "remembering the tab mode failed:" << errorText(std::current_exception());
    }
}

} // namespace quillmarsh
