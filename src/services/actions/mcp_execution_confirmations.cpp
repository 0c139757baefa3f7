/*
 * Lets one Flag value address both a boolean field and its JSON key, so parsing, writing and
 * checking share the same mapping. fromJson and toJson walk kFlags, pairing keyOf with member,
 * while require asks granted and names the needed key when it throws. A new flag needs a field, an
 * entry in kFlags, a case in both switches and a value in all().
 */
#include "services/actions/mcp_execution_confirmations.h"

#include "services/actions/action_error.h"

#include <array>

namespace quillmarsh {

namespace {

using Flag = McpExecutionConfirmations::Flag;

// toJson writes its keys in this order, and a flag left out here would be neither read nor
// written.
constexpr std::array kFlags{Flag::allowOverwrite, Flag::allowCrossVolume, Flag::allowDestructive,
                            Flag::allowPermanentDelete, Flag::allowRecycleFallback};

// A pointer to member serves both the write in fromJson and the const read in granted.
bool McpExecutionConfirmations::*member(Flag flag) {
    switch (flag) {
    case Flag::allowOverwrite:
        return &McpExecutionConfirmations::allow_overwrite;
    case Flag::allowCrossVolume:
        return &McpExecutionConfirmations::allow_cross_volume;
    case Flag::allowDestructive:
        return &McpExecutionConfirmations::allow_destructive;
    case Flag::allowPermanentDelete:
        return &McpExecutionConfirmations::allow_permanent_delete;
    // Leaves the switch for the final return, so that every path returns a value.
    case Flag::allowRecycleFallback:
        break;
    }
    return &McpExecutionConfirmations::allow_recycle_fallback;
}

} // namespace

McpExecutionConfirmations McpExecutionConfirmations::all() {
    // Filled by position: a field added without a value here would stay false.
    return {true, true, true, true, true};
}

McpExecutionConfirmations McpExecutionConfirmations::fromJson(const nlohmann::json &object) {
    McpExecutionConfirmations result;
    if (!object.is_object()) {
        return result;
    }
    for (const Flag flag : kFlags) {
        const auto found = object.find(keyOf(flag).toStdString());
        // The type is tested before get<bool>(), which throws on anything but a boolean.
        result.*member(flag) = found != object.end() && found->is_boolean() && found->get<bool>();
    }
    return result;
}

nlohmann::ordered_json McpExecutionConfirmations::toJson() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const Flag flag : kFlags) {
        object[keyOf(flag).toStdString()] = granted(flag);
    }
    return object;
}

bool McpExecutionConfirmations::granted(Flag flag) const {
    return this->*member(flag);
}

QString McpExecutionConfirmations::keyOf(Flag flag) {
    switch (flag) {
    case Flag::allowOverwrite:
        return QStringLiteral("allow_overwrite");
    case Flag::allowCrossVolume:
        return QStringLiteral("allow_cross_volume");
    case Flag::allowDestructive:
        return QStringLiteral("allow_destructive");
    case Flag::allowPermanentDelete:
        return QStringLiteral("allow_permanent_delete");
    case Flag::allowRecycleFallback:
        break;
    }
    return QStringLiteral("allow_recycle_fallback");
}

void McpExecutionConfirmations::require(Flag flag, const QString &what) const {
    if (!granted(flag)) {
        throw McpPolicyDeniedError(what, keyOf(flag));
    }
}

} // namespace quillmarsh
