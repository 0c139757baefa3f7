#pragma once

#include "data/models/action_item.h"
#include "data/models/rule.h"

#include <QColor>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace quillmarsh {

enum class ValidationStatus { valid, invalid };

// Whether a listed library item can be used without further editing. Reads the record and, for
// folders, the disk; raises nothing: every fault it meets makes the item invalid.
class ResourceLibraryValidationService {
public:
    static ResourceLibraryValidationService &instance();

    // Name, folder metadata (each listed path an existing folder), conditions, actions and each
    // action's parts. The plain source folder list is not looked at.
    ValidationStatus validateExecutionRule(const Rule &rule) const;
    // Whether a path names an existing folder; a list may give its own, e.g. one that tests each
    // folder once per reading.
    using FolderTest = std::function<bool(const QString &)>;
    ValidationStatus validateExecutionRule(const Rule &rule, const FolderTest &folderExists) const;
    // The folder test of the validation: any fault reads as no folder.
    static bool folderExistsSafely(const QString &path);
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
    static bool sourceFoldersExist(const QString &meta, const FolderTest &folderExists);
};

} // namespace quillmarsh
