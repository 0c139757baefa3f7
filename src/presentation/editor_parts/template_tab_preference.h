#pragma once

#include <QString>

namespace quillmarsh {

// Which way the condition and the action step last made a new entry, "manual" or "template",
// kept apart for the two steps in the settings store; "manual" until one was chosen.
// Failures of the store reach the caller.
class TemplateTabPreference {
public:
    static QString getConditionMode();
    static void setConditionMode(const QString &mode);
    static QString getActionMode();
    static void setActionMode(const QString &mode);
};

// Stores a tab's mode through one of the setters above. The tab has switched already: a
// settings file that cannot be written is logged and the switch stays.
void rememberTabMode(void (*store)(const QString &), const QString &mode);

} // namespace quillmarsh
