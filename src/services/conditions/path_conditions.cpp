#include "services/conditions/path_conditions.h"

#include "core/path_rules.h"
#include "services/conditions/condition_params.h"
#include "services/conditions/string_compare.h"

#include <QStringList>

namespace quillmarsh {

namespace {

QString withoutDotsLowered(const QString &text) { return QString(text).remove(u'.').toLower(); }

EvaluationResult extensionInList(const QString &extension, const QString &list, ConditionOperator op) {
    bool listed = false;
    for (const QString &piece : list.split(u',')) {
        listed = listed || piece.trimmed() == extension;
    }
    const bool excluding = op == ConditionOperator::notContains;
    const bool matched = excluding ? !listed : listed;
    if (matched) {
        return {true, (excluding ? QStringLiteral("扩展名不在排除列表中: ") : QStringLiteral("扩展名匹配: ")) +
                          extension};
    }
    return {false,
            (excluding ? QStringLiteral("扩展名在排除列表中: ") : QStringLiteral("扩展名不在列表中: ")) + extension};
}

// Strictly below the folder, compared exactly; the root has every other absolute path below it.
bool liesBelow(const QString &path, const QString &folder) {
    if (folder == QString(path_rules::kSeparator)) {
        return path.size() > 1 && path_rules::isAbsolute(path);
    }
    return path.size() > folder.size() && path.startsWith(folder) && path[folder.size()] == path_rules::kSeparator;
}

} // namespace

EvaluationResult evaluateFileNameMatch(const QString &path, const ConditionItem &condition) {
    const QString name = path_rules::baseNameWithoutExtension(path);
    if (compareString(name, condition.operator_, condition.value.value_or(QString()))) {
        return {true, QStringLiteral("文件名匹配: ") + name};
    }
    return {false, QStringLiteral("文件名不匹配: ") + name};
}

EvaluationResult evaluateExtensionFilter(const QString &path, const ConditionItem &condition) {
    const QString extension = withoutDotsLowered(path_rules::extension(path));
    const QString value = withoutDotsLowered(condition.value.value_or(QString()));
    if (value.contains(u',')) {
        return extensionInList(extension, value, condition.operator_);
    }
    if (compareString(extension, condition.operator_, value)) {
        return {true, QStringLiteral("扩展名匹配: ") + extension};
    }
    return {false, QStringLiteral("扩展名不匹配: ") + extension};
}

EvaluationResult evaluatePathExclude(const QString &path, const ConditionItem &condition) {
    const QString folder = condition.value.value_or(QString());
    if (folder.isEmpty()) {
        return {true, QStringLiteral("排除路径为空，默认放行")};
    }
    if (liesBelow(normalizePathForMatch(path), normalizePathForMatch(folder))) {
        return {false, QStringLiteral("路径被排除: ") + path + QStringLiteral(" → ") + folder};
    }
    return {true, QStringLiteral("路径不在排除范围内")};
}

} // namespace quillmarsh
