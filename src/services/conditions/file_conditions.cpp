/*
 * Tests a file's size, times and attributes against a condition's value and reports the match with
 * a readable reason. Size and times come from the handle's facts(), which throws when the file has
 * no status; the attributes are asked from the platform by path. The two time checks share one
 * comparison and differ in the time and wording they pass to it. When the reason is unread, a
 * completed comparison returns its result without formatting text.
 */
#include "services/conditions/file_conditions.h"

#include "platform/file_attributes.h"
#include "services/conditions/condition_params.h"
#include "services/conditions/relative_time.h"
#include "services/conditions/size_text.h"

#include <QStringBuilder>

namespace quillmarsh {

namespace {

QString flagText(bool flag) {
    return flag ? QStringLiteral("true") : QStringLiteral("false");
}

// Text that parseTargetTime cannot read gives no match whatever the operator, and that answer
// carries its reason even when need is unread. kept and notKept are prefixes to which the
// formatted file time is appended.
EvaluationResult evaluateTime(const DateTime &fileTime, const ConditionItem &condition, ReasonNeed need,
                              const QString &kept, const QString &notKept) {
    const auto target = parseTargetTime(condition.value.value_or(QString()));
    if (!target) {
        return {false, QStringLiteral("无效的时间格式")};
    }
    const bool matched = compareDateTime(fileTime, condition.operator_, *target);
    if (need == ReasonNeed::unread) {
        return {matched, QString()};
    }
    return {matched, (matched ? kept : notKept) % formatFileTime(fileTime)};
}

// The attribute an entry asks for: absent when "ignore" or "null", else whether it must be set.
std::optional<bool> requiredFlag(const std::optional<nlohmann::json> &params, const char *key) {
    // Stays empty when the key is missing or params is not an object. An empty optional equals
    // none of the words below, so the result is then false, as it is for another word such as
    // "yes". With {"readOnly": "TRUE"}, readOnly gives true after lowering and hidden gives false.
    std::optional<QString> text;
    if (params && params->is_object() && params->contains(key)) {
        text = jsonValueText(params->at(key)).value_or(QStringLiteral("null")).toLower();
    }
    if (text == QLatin1String("ignore") || text == QLatin1String("null")) {
        return std::nullopt;
    }
    return text == QLatin1String("true");
}

// Puts the actual state beside the expected one: a read-only file that should not be so gives
// "只读=true(期望=false)".
QString attributeDetail(const QString &label, const std::optional<bool> &required, bool actual) {
    if (!required) {
        return label + QStringLiteral("=忽略");
    }
    return label + u'=' + flagText(actual) + QStringLiteral("(期望=") + flagText(*required) + u')';
}

} // namespace

EvaluationResult evaluateFileSizeCheck(const FileHandle &file, const ConditionItem &condition,
                                       ReasonNeed need) {
    const int64_t length = file.facts().size;
    // A condition without a value is compared as if its size text were "0".
    const int64_t target = parseFileSize(condition.value.value_or(QStringLiteral("0")));
    bool matched = false;
    switch (condition.operator_) {
    case ConditionOperator::equals:
        matched = length == target;
        break;
    case ConditionOperator::notEquals:
        matched = length != target;
        break;
    case ConditionOperator::greaterThan:
        matched = length > target;
        break;
    case ConditionOperator::lessThan:
        matched = length < target;
        break;
    // Operators other than the four above leave matched false, so they give an ordinary mismatch
    // and no error.
    default:
        break;
    }
    if (need == ReasonNeed::unread) {
        return {matched, QString()};
    }
    if (matched) {
        return {true, QStringLiteral("文件大小符合: ") % formatFileSize(length)};
    }
    return {false, QStringLiteral("文件大小不符合: ") % formatFileSize(length) % QStringLiteral(" (目标: ") %
                       formatFileSize(target) % u')'};
}

EvaluationResult evaluateCreationTimeCheck(const FileHandle &file, const ConditionItem &condition,
                                           ReasonNeed need) {
    const platform::FileFacts &facts = file.facts();
    return evaluateTime(facts.created.value_or(facts.changed), condition, need,
                        QStringLiteral("创建时间符合: "), QStringLiteral("创建时间不符合: "));
}

EvaluationResult evaluateModifiedTimeCheck(const FileHandle &file, const ConditionItem &condition,
                                           ReasonNeed need) {
    return evaluateTime(file.facts().modified, condition, need, QStringLiteral("修改时间符合: "),
                        QStringLiteral("修改时间不符合: "));
}

EvaluationResult evaluateFileAttributesCheck(const FileHandle &file, const ConditionItem &condition,
                                             ReasonNeed need) {
    const auto params = parseJsonParams(condition.value);
    const std::optional<bool> readOnly = requiredFlag(params, "readOnly");
    const std::optional<bool> hidden = requiredFlag(params, "hidden");
    const bool isReadOnly = isFileReadOnly(file);
    const bool isHidden = isFileHidden(file);
    // An ignored attribute passes. With readOnly required and hidden ignored, a read-only file
    // matches whether it is hidden or not.
    const bool matched = (!readOnly || *readOnly == isReadOnly) && (!hidden || *hidden == isHidden);
    if (need == ReasonNeed::unread) {
        return {matched, QString()};
    }
    const QString details = attributeDetail(QStringLiteral("只读"), readOnly, isReadOnly) +
                            QStringLiteral(", ") + attributeDetail(QStringLiteral("隐藏"), hidden, isHidden);
    return {matched,
            (matched ? QStringLiteral("文件属性匹配: ") : QStringLiteral("文件属性不匹配: ")) + details};
}

// Asks the platform at each call; the answer is not kept in the handle.
bool isFileReadOnly(const FileHandle &file) {
    return platform::FileAttributes::isReadOnly(file.path());
}

bool isFileHidden(const FileHandle &file) {
    return platform::FileAttributes::isHidden(file.path());
}

} // namespace quillmarsh
