#pragma once

#include "data/models/action_item.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace quillmarsh {

// Translates between one action of the wizard's pipeline (a map {"id", "type", "label", "icon",
// "params"}) and the stored ActionItem the action handlers read. Towards the record the editor's
// parameter map is normalised for its type and the record's destination, conflict strategy and
// rename template are derived from it; back from a record the editor map is rebuilt and its gaps
// filled from those fields, so that records of other writers open in the editors.
class ActionItemMapper {
public:
    ActionItemMapper() = delete;

    // Reads only the entry's "type" and "params"; throws std::invalid_argument when "params" is
    // present but not a map.
    static ActionItem buildActionItemFromUi(const QVariantMap &entry);
    static QVariantMap buildUiParams(const ActionItem &item);
    // The record's parameter JSON as a map; empty for none, unreadable text or a non-object.
    static QVariantMap decodeActionParams(const ActionItem &item);
    static void normalizeCompressParams(QVariantMap &params);
    // The folder name joined under the base path, made normal; either alone when the other is
    // missing; none without both. A name that is absolute or climbs out with ".." is not joined:
    // none, so the create-folder step reads base and name and refuses the name (the step expands
    // a destination's placeholders for each processed file).
    static std::optional<QString> joinCreateDirDestination(const std::optional<QString> &basePath,
                                                           const std::optional<QString> &folderName);
    // The action type of that exact name; moveFile for any other text.
    static ActionType stringToActionType(const QString &text);
};

} // namespace quillmarsh
