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

// A stored JSON text: escaped U+0000 counts as well as a raw one. Only a text that holds the
// escape's spelling is read: a NUL can come into its strings no other way.
bool jsonTextHoldsNul(const std::optional<QString> &text) {
    if (!text) {
        return false;
    }
    if (holdsNul(*text)) {
        return true;
    }
    if (!text->contains(QLatin1String("\\u0000"))) {
        return false;
    }
    const nlohmann::json value = parseStoredJson(text->toStdString());
    return !value.is_discarded() && jsonHoldsNul(value);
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
