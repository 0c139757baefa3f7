#pragma once

#include "data/models/enums/stored_enums.h"

#include <QString>

#include <optional>

namespace quillmarsh {

// One step of a rule's action chain; its position in the list is its step number.
struct ActionItem {
    ActionType type = ActionType::moveFile;
    std::optional<QString> destination;
    ConflictResolution conflictStrategy = ConflictResolution::rename;
    std::optional<QString> renameTemplate;
    // JSON text of the step's parameters, kept opaque here.
    std::optional<QString> params;

    // Defaults for a stored entry: a missing conflict strategy reads as skip, not rename.
    static ActionItem readBackDefaults();

    friend bool operator==(const ActionItem &, const ActionItem &) = default;
};

} // namespace quillmarsh
