/*
 * Translates one action between the editor's map of fields and an ActionItem, in both directions.
 * Going in, a helper chosen by action type cleans the params, copies some of them into the item's
 * own fields (destination, conflictStrategy, renameTemplate), and the whole map is then stored as
 * JSON. Coming back, the JSON is decoded and the item's own fields take precedence over it where
 * they are set. Keys that no helper touches survive both ways, and types without a helper keep
 * their params as they are.
 */
#include "presentation/action_editor/action_item_mapper.h"

#include "platform/path_rules.h"
#include "presentation/editor_parts/variant_json.h"
#include "services/actions/action_error.h"
#include "services/actions/action_params.h"
#include "services/actions/action_utils.h"

#include <QJsonDocument>

#include <stdexcept>

namespace quillmarsh {

namespace {

// Gives nothing for a value without usable text, so callers can keep "absent" in the item while
// storing an empty string in the params.
std::optional<QString> trimmedText(const QVariant &value) {
    return stringOrNull(variantText(value));
}

bool textIs(const QVariant &value, const char *word) {
    return variantText(value) == QLatin1String(word);
}

ConflictResolution conflictOf(const QVariant &value) {
    // The strategy when the value holds no text at all.
    ConflictResolution strategy = ConflictResolution::rename;
    if (const std::optional<QString> text = variantText(value)) {
        enumFromName(*text, strategy);
    }
    return strategy;
}

// Needs item.type to be set already, since move and copy differ in cleanEmpty. The target goes to
// two places: the item's destination stays absent when there is none, while the params get an
// empty string.
void mapMoveOrCopy(QVariantMap &params, ActionItem &item) {
    const std::optional<QString> target = trimmedText(params.value(QStringLiteral("target")));
    item.destination = target;
    item.conflictStrategy = conflictOf(params.value(QStringLiteral("conflict")));
    params[QStringLiteral("target")] = target.value_or(QString());
    // Written back from the parsed value, so the params and the item name the same strategy.
    params[QStringLiteral("conflict")] = enumName(item.conflictStrategy);
    params[QStringLiteral("subPath")] = trimmedText(params.value(QStringLiteral("subPath"))).value_or(QString());
    if (item.type == ActionType::moveFile) {
        params[QStringLiteral("cleanEmpty")] = isBooleanTrue(params.value(QStringLiteral("cleanEmpty")));
    } else {
        // A copy leaves its source in place, so the key is dropped in case the map still carries
        // it from a move.
        params.remove(QStringLiteral("cleanEmpty"));
    }
}

void mapCreateDir(QVariantMap &params, ActionItem &item) {
    const std::optional<QString> base = trimmedText(params.value(QStringLiteral("basePath")));
    const std::optional<QString> name = trimmedText(params.value(QStringLiteral("folderName")));
    // The item gets the joined path, while the params keep the two parts separately so that
    // restoreCreateDir() can show them again without splitting.
    item.destination = ActionItemMapper::joinCreateDirDestination(base, name);
    params[QStringLiteral("basePath")] = base.value_or(QString());
    params[QStringLiteral("folderName")] = name.value_or(QString());
}

// Leaves a missing key missing and a null value null, so "not given" stays distinct from an empty
// text. Any other value is replaced by its text.
void keepTextOrNull(QVariantMap &params, const QString &key) {
    if (params.contains(key) && !params.value(key).isNull()) {
        params[key] = variantText(params.value(key)).value_or(QString());
    }
}

void mapRename(QVariantMap &params, ActionItem &item) {
    const std::optional<QString> templateText = trimmedText(params.value(QStringLiteral("template")));
    item.renameTemplate = templateText;
    params[QStringLiteral("template")] = templateText.value_or(QString());
    params[QStringLiteral("case")] = variantText(params.value(QStringLiteral("case"))).value_or(QStringLiteral("none"));
    keepTextOrNull(params, QStringLiteral("regex"));
    keepTextOrNull(params, QStringLiteral("regexReplace"));
}

// Only the exact word "custom" selects a target of its own. With targetMode "current" and target
// "/a", the destination stays absent and the target key is removed, so a leftover path cannot take
// effect.
void mapUnzip(QVariantMap &params, ActionItem &item) {
    const bool custom = textIs(params.value(QStringLiteral("targetMode")), "custom");
    const std::optional<QString> target = trimmedText(params.value(QStringLiteral("target")));
    item.destination = custom ? target : std::nullopt;
    params[QStringLiteral("targetMode")] = custom ? QStringLiteral("custom") : QStringLiteral("current");
    if (custom) {
        params[QStringLiteral("target")] = target.value_or(QString());
    } else {
        params.remove(QStringLiteral("target"));
    }
    // Anything but the exact word "delete" becomes "keep", so a missing or misspelt value never
    // asks for the archive's removal.
    params[QStringLiteral("postAction")] =
        textIs(params.value(QStringLiteral("postAction")), "delete") ? QStringLiteral("delete") : QStringLiteral("keep");
}

// A key that is missing and one that holds null both give the fallback; any other value passes
// through unconverted.
QVariant decodedOr(const QVariantMap &decoded, const QString &key, const QVariant &fallback) {
    const QVariant value = decoded.value(key);
    return value.isValid() && !value.isNull() ? value : fallback;
}

void restoreMoveOrCopy(const ActionItem &item, const QVariantMap &decoded, QVariantMap &params) {
    // A destination that is set wins even when empty; the decoded target counts only when the item
    // has none.
    params[QStringLiteral("target")] =
        item.destination ? QVariant(*item.destination) : decodedOr(decoded, QStringLiteral("target"), QString());
    params[QStringLiteral("conflict")] = enumName(item.conflictStrategy);
    params[QStringLiteral("subPath")] = decodedOr(decoded, QStringLiteral("subPath"), QString());
    if (item.type == ActionType::moveFile) {
        params[QStringLiteral("cleanEmpty")] = isBooleanTrue(decoded.value(QStringLiteral("cleanEmpty")));
    }
}

void restoreCreateDir(const ActionItem &item, const QVariantMap &decoded, QVariantMap &params) {
    const std::optional<QString> base = trimmedText(decoded.value(QStringLiteral("basePath")));
    const std::optional<QString> name = trimmedText(decoded.value(QStringLiteral("folderName")));
    const QString destination = item.destination.value_or(QString());
    // If either part is missing, both are taken from the destination so that they belong to the
    // same path; a lone part from the params is then ignored. With a destination of
    // "/data/Reports" and no folderName, the parent folder and last name of that path fill the
    // fields. Without a destination, the missing part is shown empty.
    if ((!base || !name) && !destination.isEmpty()) {
        params[QStringLiteral("basePath")] = path_rules::parent(destination);
        params[QStringLiteral("folderName")] = path_rules::baseName(destination);
        return;
    }
    params[QStringLiteral("basePath")] = base.value_or(QString());
    params[QStringLiteral("folderName")] = name.value_or(QString());
}

void restoreRename(const ActionItem &item, const QVariantMap &decoded, QVariantMap &params) {
    params[QStringLiteral("template")] = item.renameTemplate ? QVariant(*item.renameTemplate)
                                                             : decodedOr(decoded, QStringLiteral("template"), QString());
    params[QStringLiteral("case")] = decodedOr(decoded, QStringLiteral("case"), QStringLiteral("none"));
    // Works on the values already in params, which buildUiParams() filled with a copy of decoded.
    keepTextOrNull(params, QStringLiteral("regex"));
    keepTextOrNull(params, QStringLiteral("regexReplace"));
}

void restoreUnzip(const ActionItem &item, const QVariantMap &decoded, QVariantMap &params) {
    // Stands in for a missing targetMode: a non-empty destination implies "custom", an empty or
    // absent one "current". A stored mode is used as it is, even if it disagrees with the
    // destination.
    const bool hasDestination = !item.destination.value_or(QString()).isEmpty();
    params[QStringLiteral("targetMode")] = decodedOr(decoded, QStringLiteral("targetMode"),
                                                     hasDestination ? QStringLiteral("custom") : QStringLiteral("current"));
    params[QStringLiteral("target")] =
        item.destination ? QVariant(*item.destination) : decodedOr(decoded, QStringLiteral("target"), QString());
    params[QStringLiteral("postAction")] = decodedOr(decoded, QStringLiteral("postAction"), QStringLiteral("keep"));
}

} // namespace

ActionItem ActionItemMapper::buildActionItemFromUi(const QVariantMap &entry) {
    ActionItem item;
    item.type = stringToActionType(variantText(entry.value(QStringLiteral("type"))).value_or(QString()));
    const QVariant rawParams = entry.value(QStringLiteral("params"));
    // Missing or null params are accepted and become an empty map, which the type's helper fills
    // with defaults. A list, text or number throws instead of being silently read as empty.
    if (rawParams.isValid() && !rawParams.isNull() && rawParams.typeId() != QMetaType::QVariantMap) {
        throw std::invalid_argument("action params must be a map");
    }
    QVariantMap params = rawParams.toMap();
    switch (item.type) {
    case ActionType::moveFile:
    case ActionType::copyFile: mapMoveOrCopy(params, item); break;
    case ActionType::deleteFile:
        params[QStringLiteral("mode")] =
            textIs(params.value(QStringLiteral("mode")), "permanent") ? QStringLiteral("permanent") : QStringLiteral("recycle");
        break;
    case ActionType::createDir: mapCreateDir(params, item); break;
    case ActionType::renameFile: mapRename(params, item); break;
    case ActionType::unzip: mapUnzip(params, item); break;
    case ActionType::compress: normalizeCompressParams(params); break;
    default: break;
    }
    // Must follow the switch, as the helpers rewrite params in place and only this text carries
    // their result into the item.
    item.params = compactJson(params);
    return item;
}

QVariantMap ActionItemMapper::buildUiParams(const ActionItem &item) {
    const QVariantMap decoded = decodeActionParams(item);
    // The helpers write to this copy and read their fallbacks from decoded, so an earlier write
    // cannot affect a later lookup.
    QVariantMap params = decoded;
    switch (item.type) {
    case ActionType::moveFile:
    case ActionType::copyFile: restoreMoveOrCopy(item, decoded, params); break;
    case ActionType::deleteFile:
        params[QStringLiteral("mode")] = decodedOr(decoded, QStringLiteral("mode"), QStringLiteral("recycle"));
        break;
    case ActionType::createDir: restoreCreateDir(item, decoded, params); break;
    case ActionType::renameFile: restoreRename(item, decoded, params); break;
    case ActionType::unzip: restoreUnzip(item, decoded, params); break;
    case ActionType::compress: normalizeCompressParams(params); break;
    default: break;
    }
    return params;
}

QVariantMap ActionItemMapper::decodeActionParams(const ActionItem &item) {
    // The qualifier selects the free function; the bare name would call this method again. Its
    // result is turned into text and parsed again to get Qt's map type. Params that cannot be
    // decoded give an empty map, so the editor opens with defaults.
    const ActionParams decoded = quillmarsh::decodeActionParams(item);
    if (!decoded) {
        return {};
    }
    return jsonObjectOf(QString::fromStdString(decoded->dump())).value_or(QVariantMap());
}

// Used in both directions, so the editor and the stored item agree: format is set to "zip"
// whatever was there, and cleanup always becomes a boolean.
void ActionItemMapper::normalizeCompressParams(QVariantMap &params) {
    params[QStringLiteral("format")] = QStringLiteral("zip");
    params[QStringLiteral("cleanup")] = isBooleanTrue(params.value(QStringLiteral("cleanup")));
}

std::optional<QString> ActionItemMapper::joinCreateDirDestination(const std::optional<QString> &basePath,
                                                                  const std::optional<QString> &folderName) {
    const std::optional<QString> base = stringOrNull(basePath);
    const std::optional<QString> name = stringOrNull(folderName);
    if (!base || !name) {
        // With just one part given, that part alone is the destination; with neither, there is
        // none.
        return base ? base : name;
    }
    try {
        return action_utils::joinCreateDirName(*base, name);
    } catch (const SubPathError &) {
        // A folder name that the join rejects yields no destination instead of an exception, so
        // the item can still be built. mapCreateDir() keeps the name in the params, where the user
        // can correct it.
        return std::nullopt;
    }
}

ActionType ActionItemMapper::stringToActionType(const QString &text) {
    // The starting value that enumFromName() is given to overwrite; its return value is not looked
    // at.
    ActionType type = ActionType::moveFile;
    enumFromName(text, type);
    return type;
}

} // namespace quillmarsh
