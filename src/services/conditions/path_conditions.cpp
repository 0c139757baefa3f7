#include "services/conditions/path_conditions.h"

#include "core/bounded_memo.h"
#include "platform/path_rules.h"
#include "services/conditions/condition_params.h"
#include "services/conditions/string_compare.h"
#include "services/conditions/user_pattern.h"

#include <QStringBuilder>

#include <optional>

namespace quillmarsh {

namespace {

QString withoutDotsLowered(const QString &text) {
    return QString(text).remove(u'.').toLower();
}

// The base name split at its last dot, read as path_rules::baseName and path_rules::extension
// read them (trailing separators ignored, a leading dot starts no extension), on a view of the
// path: this runs for every file a rule looks at.
struct NameSplit {
    QStringView stem;
    QStringView extension;
};

NameSplit splitName(const QString &path) {
    QStringView name(path);
    while (name.size() > 1 && name.endsWith(path_rules::kSeparator)) {
        name.chop(1);
    }
    name =
        name == QStringView(u"/") ? QStringView() : name.sliced(name.lastIndexOf(path_rules::kSeparator) + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0) {
        return {name, QStringView()};
    }
    return {name.first(dot), name.sliced(dot + 1)};
}

// The name and extension conditions of a rule ask about one path after another; each part is
// made once for a path, and only when a condition asks for it.
struct NameParts {
    QString path;
    std::optional<QString> stem;
    std::optional<QString> extension;
};

NameParts &namePartsOf(const QString &path) {
    thread_local NameParts last;
    if (last.path != path) {
        last = {path, std::nullopt, std::nullopt};
    }
    return last;
}

const QString &stemOf(const QString &path) {
    NameParts &parts = namePartsOf(path);
    if (!parts.stem) {
        parts.stem = splitName(path).stem.toString();
    }
    return *parts.stem;
}

// Lower-cased.
const QString &extensionOf(const QString &path) {
    NameParts &parts = namePartsOf(path);
    if (!parts.extension) {
        parts.extension = splitName(path).extension.toString().toLower();
    }
    return *parts.extension;
}

// A lower-cased value without dots; every enabled rule brings its value for every file.
const QString &valueWithoutDotsLowered(const std::optional<QString> &value) {
    thread_local MemoByText<QString> values;
    return values.of(value ? *value : QString(), withoutDotsLowered);
}

// Excluded folders repeat for every file a rule looks at; each is normalised once.
const QString &normalizedFolder(const QString &folder) {
    thread_local MemoByText<QString> folders;
    return folders.of(folder, normalizePathForMatch);
}

EvaluationResult answer(bool matched, ReasonNeed need, const auto &reason) {
    return {matched, need == ReasonNeed::read ? QString(reason) : QString()};
}

EvaluationResult extensionInList(const QString &extension, const QString &list, ConditionOperator op,
                                 ReasonNeed need) {
    bool listed = false;
    for (const QStringView piece : QStringView(list).tokenize(u',')) {
        listed = listed || piece.trimmed() == extension;
    }
    const bool excluding = op == ConditionOperator::notContains;
    if (excluding ? !listed : listed) {
        return answer(
            true, need,
            (excluding ? QStringLiteral("扩展名不在排除列表中: ") : QStringLiteral("扩展名匹配: ")) %
                extension);
    }
    return answer(
        false, need,
        (excluding ? QStringLiteral("扩展名在排除列表中: ") : QStringLiteral("扩展名不在列表中: ")) %
            extension);
}

} // namespace

EvaluationResult evaluateFileNameMatch(const QString &path, const ConditionItem &condition, ReasonNeed need) {
    const QString &name = stemOf(path);
    const QString pattern = condition.value.value_or(QString());
    // A pattern search may give up; its reason then says why the name did not match.
    const UserPattern::Search search =
        condition.operator_ == ConditionOperator::matches
            ? UserPattern::of(pattern)->search(name)
            : UserPattern::Search{compareString(name, condition.operator_, pattern), QString()};
    const QString verdict = search.found ? QStringLiteral("文件名匹配: ") : QStringLiteral("文件名不匹配: ");
    if (!search.failure.isEmpty()) {
        return answer(false, need, verdict % name % QStringLiteral(" (") % search.failure % u')');
    }
    return answer(search.found, need, verdict % name);
}

EvaluationResult evaluateExtensionFilter(const QString &path, const ConditionItem &condition,
                                         ReasonNeed need) {
    const QString &extension = extensionOf(path);
    const QString &value = valueWithoutDotsLowered(condition.value);
    if (value.contains(u',')) {
        return extensionInList(extension, value, condition.operator_, need);
    }
    const bool matched = compareString(extension, condition.operator_, value);
    return answer(matched, need,
                  (matched ? QStringLiteral("扩展名匹配: ") : QStringLiteral("扩展名不匹配: ")) % extension);
}

EvaluationResult evaluatePathExclude(const QString &path, const ConditionItem &condition, ReasonNeed need) {
    const QString folder = condition.value.value_or(QString());
    if (folder.isEmpty()) {
        return {true, QStringLiteral("排除路径为空，默认放行")};
    }
    if (path_rules::isInsideNormal(normalizePathForMatch(path), normalizedFolder(folder))) {
        return answer(false, need, QStringLiteral("路径被排除: ") % path % QStringLiteral(" → ") % folder);
    }
    return {true, QStringLiteral("路径不在排除范围内")};
}

} // namespace quillmarsh
