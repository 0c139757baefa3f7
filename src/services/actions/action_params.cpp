/*
 * Turns the JSON text of a step's parameters into the typed structs the steps work with.
 * decodeActionParams comes first and gives an object or nothing; each read function then fetches
 * its keys through paramValue, which answers null for a missing key or absent parameters, so one
 * test covers both. The helpers decide how tolerant a key is: a flag needs a real JSON boolean, a
 * keyword must match exactly, and free text is trimmed or kept as written. Attribute values are
 * the strict case: one that is not text raises ActionError instead of falling back.
 */
#include "services/actions/action_params.h"

#include "core/bounded_json.h"
#include "services/actions/action_debug.h"
#include "services/actions/action_error.h"
#include "services/actions/action_utils.h"

namespace quillmarsh {

namespace {

// The text "true" and the number 1 both count as false; the type test also keeps get<bool>() from
// throwing on them.
bool isTrue(const ActionParams &params, const char *key) {
    const nlohmann::json &value = paramValue(params, key);
    return value.is_boolean() && value.get<bool>();
}

// The value's text form compared as it stands (not trimmed), as the steps read it.
bool textEquals(const ActionParams &params, const char *key, const char *expected) {
    const nlohmann::json &value = paramValue(params, key);
    // Null is ruled out first because its text form is "null", which would otherwise be compared
    // like a real word.
    return !value.is_null() && valueText(value) == QLatin1String(expected);
}

std::optional<QString> attributeValue(const ActionParams &params, const char *key) {
    const nlohmann::json &value = paramValue(params, key);
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_string()) {
        throw ActionError(QStringLiteral("Attribute value must be text: ") + QLatin1String(key));
    }
    return valueText(value);
}

} // namespace

ActionParams decodeActionParams(const ActionItem &action) {
    if (!action.params || action.params->isEmpty()) {
        return std::nullopt;
    }
    std::string why;
    nlohmann::json decoded = parseStoredJson(action.params->toStdString(), &why);
    if (decoded.is_discarded()) {
        actionDebug("ActionUtils", QStringLiteral("解析动作参数失败: ") + QString::fromStdString(why));
    } else if (decoded.is_object()) {
        // Valid JSON of another kind, such as an array, falls through to the absent result without
        // a debug line.
        return decoded;
    }
    return std::nullopt;
}

// The number 5 gives "5" and null gives "null", so callers test for null before they ask for the
// text.
QString valueText(const nlohmann::json &value) {
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    return QString::fromStdString(value.dump());
}

std::optional<QString> stringOrNull(const nlohmann::json &value) {
    if (value.is_null()) {
        return std::nullopt;
    }
    // The explicit optional selects the overload that trims, so both overloads treat blank text
    // alike.
    return stringOrNull(std::optional<QString>(valueText(value)));
}

std::optional<QString> stringOrNull(const std::optional<QString> &value) {
    if (!value) {
        return std::nullopt;
    }
    QString trimmed = value->trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

const nlohmann::json &paramValue(const ActionParams &params, const char *key) {
    static const nlohmann::json null;
    if (!params || !params->is_object()) {
        return null;
    }
    const auto found = params->find(key);
    // Both branches are const lvalues, so the result refers to the static null or into params and
    // is never a temporary. It must not outlive params.
    return found == params->end() ? null : *found;
}

MoveCopyParams MoveCopyParams::read(const ActionParams &params, bool isCopy) {
    return {stringOrNull(paramValue(params, "subPath")), !isCopy && isTrue(params, "cleanEmpty")};
}

DeleteParams DeleteParams::read(const ActionParams &params) {
    return {textEquals(params, "mode", "permanent")};
}

CreateDirParams CreateDirParams::read(const ActionParams &params) {
    return {stringOrNull(paramValue(params, "basePath")), stringOrNull(paramValue(params, "folderName"))};
}

RenameParams RenameParams::read(const ActionParams &params) {
    RenameParams result;
    if (textEquals(params, "case", "lower")) {
        result.letterCase = Case::lower;
    } else if (textEquals(params, "case", "upper")) {
        result.letterCase = Case::upper;
    }
    const nlohmann::json &regex = paramValue(params, "regex");
    // The pattern is not trimmed, since blanks can be part of it; only an empty one counts as
    // none.
    if (!regex.is_null() && !valueText(regex).isEmpty()) {
        result.regex = valueText(regex);
    }
    const nlohmann::json &replacement = paramValue(params, "regexReplace");
    if (!replacement.is_null()) {
        result.regexReplace = valueText(replacement);
    }
    return result;
}

UnzipParams UnzipParams::read(const ActionParams &params) {
    return {textEquals(params, "targetMode", "custom"), textEquals(params, "postAction", "delete")};
}

CompressParams CompressParams::read(const ActionParams &params) {
    // Keeps an unknown word visible: "ABC" gives requestedFormat "abc" while format becomes "zip".
    std::optional<QString> requested = stringOrNull(paramValue(params, "format"));
    if (requested) {
        requested = requested->toLower();
    }
    return {action_utils::normalizeCompressFormat(params), requested, isTrue(params, "cleanup")};
}

bool AttributeParams::isAsked(const std::optional<QString> &value) {
    return value && *value != QLatin1String("ignore");
}

AttributeParams AttributeParams::read(const ActionParams &params) {
    // The braces evaluate left to right, so when both values have a wrong type the error names
    // readOnly.
    return {attributeValue(params, "readOnly"), attributeValue(params, "hidden")};
}

} // namespace quillmarsh
