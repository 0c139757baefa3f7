#pragma once

#include "data/models/action_item.h"
#include "data/models/rule.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QVariantMap>

namespace quillmarsh {

enum class ValidationStatus { valid, invalid };

// What one reading of a whole list has learnt from the disk: each folder metadata text is
// decoded and each folder tested once, however many rules share them.
class ValidationReading {
public:
    // Every path of the metadata (a JSON list of {"path", ...}) an existing folder.
    bool sourceFoldersExist(const QString &meta);
    bool folderExists(const QString &path);

private:
    bool decodeAndTest(const QString &meta);

    QHash<QString, bool> metas_;
    QHash<QString, bool> folders_;
};

// Whether a listed library item can be used without further editing. Reads the record and, for
// folders, the disk; raises nothing: every fault it meets makes the item invalid.
class ResourceLibraryValidationService {
public:
    static ResourceLibraryValidationService &instance();

    // Name, folder metadata (each listed path an existing folder), conditions, actions and each
    // action's parts. The plain source folder list is not looked at.
    ValidationStatus validateExecutionRule(const Rule &rule) const;
    // The same within one reading of a list.
    ValidationStatus validateExecutionRule(const Rule &rule, ValidationReading &reading) const;
    // Name, and a condition tree text that is bracketed and holds more than "[]".
    ValidationStatus validateConditionTemplateSync(const Rule &rule) const;
    ValidationStatus validateActionTemplateSync(const Rule &rule) const;
    ValidationStatus validateCommonDir(const QString &path) const;
    ValidationStatus validateWatchdogRule(const Rule &rule) const;

    static QColor getStatusColor(ValidationStatus status);
    // Fixed texts, the same in both interface languages.
    static QString getStatusMessage(ValidationStatus status, const QString &itemName);
    // The step's parameters as a map; empty when absent or no JSON object.
    static QVariantMap _decodeActionParams(const ActionItem &action);

private:
    static bool actionsComplete(const QList<ActionItem> &actions);
};

} // namespace quillmarsh
