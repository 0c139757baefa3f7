#pragma once

#include "data/models/enums/stored_enums.h"

#include <QString>

#include <optional>

namespace quillmarsh {

// One flat condition of a rule; it lives only inside a Rule.
struct ConditionItem {
    ConditionType type = ConditionType::fileNameMatch;
    // Stored under the property name "operator", which C++ reserves as a keyword.
    ConditionOperator operator_ = ConditionOperator::equals;
    std::optional<QString> value;
    std::optional<QString> label;

    // A stored entry reads back like a new one: both fall back to the first enumeration values.
    static ConditionItem readBackDefaults();

    friend bool operator==(const ConditionItem &, const ConditionItem &) = default;
};

} // namespace quillmarsh
