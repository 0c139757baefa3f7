#include "data/models/rule_path_texts.h"

#include "core/bounded_json.h"
#include "core/nul_text.h"

#include <algorithm>
#include <optional>

namespace quillmarsh {

namespace {

bool textHoldsNul(const std::optional<QString> &text) {
    return text && holdsNul(*text);
}

// A stored JSON text: escaped U+0000 counts as well as a raw one.
bool jsonTextHoldsNul(const std::optional<QString> &text) {
    if (!text) {
        return false;
    }
    const nlohmann::json value = parseStoredJson(text->toStdString());
    return holdsNul(*text) || (!value.is_discarded() && jsonHoldsNul(value));
}

} // namespace

bool actionHoldsNulPath(const ActionItem &action) {
    return textHoldsNul(action.destination) || textHoldsNul(action.renameTemplate) || jsonTextHoldsNul(action.params);
}

bool ruleHoldsNulPath(const Rule &rule) {
    const auto nulFolder = [](const QString &folder) { return holdsNul(folder); };
    return std::any_of(rule.sourceDirs.begin(), rule.sourceDirs.end(), nulFolder) ||
           jsonTextHoldsNul(rule.sourceDirsMeta) || textHoldsNul(rule.target) ||
           std::any_of(rule.actions.begin(), rule.actions.end(), actionHoldsNulPath);
}

} // namespace quillmarsh
