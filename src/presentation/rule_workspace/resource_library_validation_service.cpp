/*
 * Decides whether rules, templates and folders are complete enough to use, by looking at their
 * fields and, where folders are involved, at the disk. Validating an execution rule goes through a
 * ValidationReading, which remembers its answers per folder list and per folder, so a caller
 * checking many rules passes the same one to each call. The action checks are shared by execution
 * rules and action templates. Doubtful input, such as unreadable JSON or a folder test that
 * throws, counts as incomplete instead of raising an error.
 */
#include "presentation/rule_workspace/resource_library_validation_service.h"

#include "platform/folder_exists.h"
#include "platform/path_rules.h"
#include "presentation/view_models/rule_completeness.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quillmarsh {

namespace {

bool folderExistsSafely(const QString &path) {
    try {
        return platform::folderExists(path);
    } catch (const std::exception &) {
        // A folder that cannot be tested is treated as absent.
        return false;
    }
}

// The answer already known for the key, else the work's, kept for the next ask.
template <typename Work> bool remembered(QHash<QString, bool> &known, const QString &key, Work work) {
    // The work runs only for an unknown key, and false is remembered like true. Work for a folder
    // list fills the other hash, the one of single folders, so it does not disturb this one.
    auto found = known.constFind(key);
    if (found == known.cend()) {
        found = known.insert(key, work());
    }
    return found.value();
}

ValidationStatus statusOf(bool valid) {
    return valid ? ValidationStatus::valid : ValidationStatus::invalid;
}

// A create-folder step needs a base path that is text and not empty (a blank is content).
bool createDirHasBasePath(const ActionItem &action) {
    const QVariant basePath = ResourceLibraryValidationService::_decodeActionParams(action).value("basePath");
    // The type is tested because toString would also turn a number into text: a basePath of 5
    // would become "5" and pass.
    return basePath.typeId() == QMetaType::QString && !basePath.toString().isEmpty();
}

} // namespace

ResourceLibraryValidationService &ResourceLibraryValidationService::instance() {
    static ResourceLibraryValidationService service;
    return service;
}

QVariantMap ResourceLibraryValidationService::_decodeActionParams(const ActionItem &action) {
    // Absent, empty, malformed and non-object parameters all end as an empty map, so callers need
    // only handle a missing key.
    if (!action.params || action.params->isEmpty()) {
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(action.params->toUtf8());
    return document.isObject() ? document.object().toVariantMap() : QVariantMap();
}

// True for an empty list too, which is why callers test for emptiness themselves.
bool ResourceLibraryValidationService::actionsComplete(const QList<ActionItem> &actions) {
    for (const ActionItem &action : actions) {
        if (missingActionPart(action)) {
            return false;
        }
        if (action.type == ActionType::createDir && !createDirHasBasePath(action)) {
            return false;
        }
    }
    return true;
}

bool ValidationReading::sourceFoldersExist(const QString &meta) {
    // Keyed by the stored text: two rules with identical folder lists are decoded once. A reading
    // should be short-lived, since a folder created later stays missing in it.
    return remembered(metas_, meta, [this, &meta] { return decodeAndTest(meta); });
}

bool ValidationReading::folderExists(const QString &path) {
    // The key is the path as written, so "/a" and "/a/" are tested separately.
    return remembered(folders_, path, [&path] { return folderExistsSafely(path); });
}

bool ValidationReading::decodeAndTest(const QString &meta) {
    const QJsonDocument document = QJsonDocument::fromJson(meta.toUtf8());
    if (!document.isArray()) {
        return false;
    }
    // Stops at the first entry that fails. An object without "path" is passed over:
    // [{"path":"/a"},{"x":1}] depends on "/a" alone.
    for (const QJsonValue &element : document.array()) {
        if (!element.isObject()) {
            return false;
        }
        const QJsonObject folder = element.toObject();
        if (!folder.contains("path")) {
            continue;
        }
        const QJsonValue path = folder.value("path");
        if (!path.isString() || !folderExists(path.toString())) {
            return false;
        }
    }
    return true;
}

ValidationStatus ResourceLibraryValidationService::validateExecutionRule(const Rule &rule) const {
    // A reading of its own makes this single check look at the disk afresh.
    ValidationReading reading;
    return validateExecutionRule(rule, reading);
}

ValidationStatus ResourceLibraryValidationService::validateExecutionRule(const Rule &rule,
                                                                         ValidationReading &reading) const {
    // Also guards the dereference of sourceDirsMeta below.
    if (rule.name.isEmpty() || !rule.sourceDirsMeta || rule.sourceDirsMeta->isEmpty()) {
        return ValidationStatus::invalid;
    }
    return statusOf(reading.sourceFoldersExist(*rule.sourceDirsMeta) && !rule.conditions.isEmpty() &&
                    !rule.actions.isEmpty() && actionsComplete(rule.actions));
}

ValidationStatus ResourceLibraryValidationService::validateConditionTemplateSync(const Rule &rule) const {
    if (rule.name.isEmpty() || !rule.conditionsJson) {
        return ValidationStatus::invalid;
    }
    const QString &tree = *rule.conditionsJson;
    // The text is not parsed, only its outer form is tested: it must begin and end with a bracket,
    // so a leading blank makes it invalid, and "[]" means no conditions.
    return statusOf(tree != QLatin1String("[]") && !tree.trimmed().isEmpty() && tree.startsWith(u'[') &&
                    tree.endsWith(u']'));
}

ValidationStatus ResourceLibraryValidationService::validateActionTemplateSync(const Rule &rule) const {
    return statusOf(!rule.name.isEmpty() && !rule.actions.isEmpty() && actionsComplete(rule.actions));
}

ValidationStatus ResourceLibraryValidationService::validateCommonDir(const QString &path) const {
    return statusOf(folderExistsSafely(path));
}

ValidationStatus ResourceLibraryValidationService::validateWatchdogRule(const Rule &rule) const {
    if (!rule.target || rule.target->isEmpty()) {
        return ValidationStatus::invalid;
    }
    // Only a directory target below system level is looked up on disk; for the others a target
    // that is not empty is enough.
    if (rule.watchdogLevel == WatchdogLevel::system || rule.watchdogType != WatchdogType::dir) {
        return ValidationStatus::valid;
    }
    // The protection check trims the typed target and folds its separators and dots, so a target
    // stored with blanks or a trailing "/" still guards its folder; the disk keeps its case.
    const QString folder = path_rules::normalize(rule.target->trimmed());
    // A target of blanks alone passed the first test but trims to nothing, hence the second test
    // for emptiness.
    return statusOf(!folder.isEmpty() && folderExistsSafely(folder));
}

QColor ResourceLibraryValidationService::getStatusColor(ValidationStatus status) {
    return status == ValidationStatus::valid ? QColor(0x10, 0x7C, 0x10) : QColor(0xF7, 0x63, 0x0C);
}

QString ResourceLibraryValidationService::getStatusMessage(ValidationStatus status, const QString &itemName) {
    // The leading blank in both texts separates them from the item's name.
    return itemName + (status == ValidationStatus::valid ? QStringLiteral(" 配置完整，可以直接使用")
                                                         : QStringLiteral(" 配置不完整，需要编辑完善后才能使用"));
}

} // namespace quillmarsh
