/*
 * Answers questions about action types from one fixed table, looked up by the exact type name.
 * Whether an entry ends the chain is not in the table: the entry is mapped to a stored record and
 * the services' own rule decides, so editor and executor agree. Nothing here holds state between
 * calls.
 */
#include "presentation/action_editor/rule_action_catalog.h"

#include "presentation/action_editor/action_item_mapper.h"
#include "services/actions/action_params.h"
#include "services/actions/action_utils.h"

namespace quillmarsh::rule_action_catalog {

namespace {

struct OfferedType {
    const char *type;
    const char *symbol;
    const char *labelKey;
    const char *descriptionKey;
    const char *icon;
};

// A new row is enough to offer a type in the list and give it its texts and icons; its editor page
// and its commit check live elsewhere.
const OfferedType kOffered[] = {
    {"moveFile", "📁", "actTypeMove", "actTypeMoveDesc", "folderMove"},
    {"copyFile", "📋", "actTypeCopy", "actTypeCopyDesc", "copy"},
    {"deleteFile", "🗑️", "actTypeDelete", "actTypeDeleteDesc", "delete"},
    {"renameFile", "✏️", "actTypeRename", "actTypeRenameDesc", "edit"},
    {"createDir", "📂", "actTypeNewFolder", "actTypeNewFolderDesc", "folderAdd"},
    {"unzip", "📦", "actTypeUnzip", "actTypeUnzipDesc", "unarchive"},
    {"compress", "🗜️", "actTypeCompress", "actTypeCompressDesc", "archive"},
    {"modifyFileAttributes", "🔒", "actTypeFileAttr", "actTypeFileAttrDesc", "lock"},
};

// The result points into the static table, so it stays valid; null means the type is not offered.
const OfferedType *offered(const QString &type) {
    for (const OfferedType &entry : kOffered) {
        if (type == QLatin1String(entry.type)) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

QStringList offeredTypes() {
    QStringList types;
    for (const OfferedType &entry : kOffered) {
        types.append(QLatin1String(entry.type));
    }
    return types;
}

QString labelKey(const QString &type) {
    const OfferedType *entry = offered(type);
    return entry ? QLatin1String(entry->labelKey) : QString();
}

QString descriptionKey(const QString &type) {
    const OfferedType *entry = offered(type);
    return entry ? QLatin1String(entry->descriptionKey) : QString();
}

QString symbol(const QString &type) {
    const OfferedType *entry = offered(type);
    // The symbols are emoji and need UTF-8 decoding, unlike the plain ASCII keys.
    return entry ? QString::fromUtf8(entry->symbol) : QString();
}

QString actionIcon(const QString &type) {
    const OfferedType *entry = offered(type);
    return entry ? QLatin1String(entry->icon) : QStringLiteral("bolt");
}

// Parameters that are present but not a map make the mapper throw, and the exception passes on to
// the caller.
bool endsChain(const QVariantMap &entry) {
    const ActionItem item = ActionItemMapper::buildActionItemFromUi(entry);
    return action_utils::endsChain(item, quillmarsh::decodeActionParams(item));
}

// The search stops at the first hit: for a copy, a move and a delete the result is 1.
int firstTerminalIndex(const QVariantList &entries) {
    for (int i = 0; i < entries.size(); ++i) {
        if (endsChain(entries.at(i).toMap())) {
            return i;
        }
    }
    return -1;
}

} // namespace quillmarsh::rule_action_catalog
