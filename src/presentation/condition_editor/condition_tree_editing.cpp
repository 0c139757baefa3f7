/*
 * Reads and rewrites a condition tree made of nested QVariant lists and maps. Reading walks down
 * from the root by group positions, one position for each level. Since the containers are values,
 * a change is made on a copy of the innermost list, which then has to be put back into each
 * enclosing group up to the root. Both replace functions do this by recursion, one from the bottom
 * up, the other from the top down.
 */
#include "presentation/condition_editor/condition_tree_editing.h"

namespace quillmarsh::condition_tree_editing {

namespace {
const QString kIsGroup = QStringLiteral("isGroup");
const QString kItems = QStringLiteral("items");
const QString kLogic = QStringLiteral("logic");
} // namespace

bool isGroup(const QVariantMap &node) {
    return node.value(kIsGroup).toBool();
}

QString groupLogic(const QVariantMap &node) {
    return node.value(kLogic).toString() == QStringLiteral("AND") ? QStringLiteral("AND") : QStringLiteral("OR");
}

QVariantList groupItems(const QVariantMap &node) {
    return node.value(kItems).toList();
}

int leafCount(const QVariantList &nodes) {
    int count = 0;
    for (const QVariant &value : nodes) {
        const QVariantMap node = value.toMap();
        count += isGroup(node) ? leafCount(groupItems(node)) : 1;
    }
    return count;
}

QVariantList withoutEmptyGroups(const QVariantList &nodes) {
    QVariantList kept;
    for (const QVariant &value : nodes) {
        QVariantMap node = value.toMap();
        if (!isGroup(node)) {
            kept.append(node);
            continue;
        }
        const QVariantList items = withoutEmptyGroups(groupItems(node));
        // The children were pruned first, so a group that held nothing but empty groups counts
        // zero here and is dropped as well.
        if (leafCount(items) > 0) {
            node[kItems] = items;
            kept.append(node);
        }
    }
    return kept;
}

QVariantList listAt(const QVariantList &root, const QList<int> &path) {
    QVariantList list = root;
    for (const int position : path) {
        if (position < 0 || position >= list.size()) {
            return {};
        }
        list = groupItems(list.at(position).toMap());
    }
    return list;
}

QVariantList replaceListAt(const QVariantList &root, const QList<int> &path, const QString &logic,
                           const QVariantList &items) {
    if (path.isEmpty()) {
        return items;
    }
    const QList<int> holderPath = path.mid(0, path.size() - 1);
    // A path that leads out of range gives an empty list here, so the position check below fails
    // and root comes back unchanged.
    QVariantList holder = listAt(root, holderPath);
    const int position = path.last();
    if (position < 0 || position >= holder.size()) {
        return root;
    }
    if (items.isEmpty()) {
        holder.removeAt(position);
    } else {
        QVariantMap group = holder.at(position).toMap();
        group[kLogic] = logic;
        group[kItems] = items;
        holder[position] = group;
    }
    // Climbs one level with the changed holder. If removing the group at {1, 0} empties the list
    // at {1}, this call sees empty items and removes group 1 too. The empty root logic is not
    // stored anywhere, because an empty path returns before logic is used.
    return replaceListAt(root, holderPath, logicAt(root, holderPath, QString()), holder);
}

QString logicAt(const QVariantList &root, const QList<int> &path, const QString &rootLogic) {
    if (path.isEmpty()) {
        return rootLogic;
    }
    // An out-of-range last position yields an empty map, which groupLogic reads as "OR".
    return groupLogic(listAt(root, path.mid(0, path.size() - 1)).value(path.last()).toMap());
}

QList<int> positionsOf(const QVariantList &path) {
    QList<int> positions;
    for (const QVariant &position : path) {
        positions.append(position.toInt());
    }
    return positions;
}

std::optional<QVariantList> replaceNodeAt(const QVariantList &root, const QList<int> &groupPath, int index,
                                          const QVariantMap &node) {
    QVariantList list = root;
    if (groupPath.isEmpty()) {
        if (index < 0 || index >= list.size()) {
            return std::nullopt;
        }
        list[index] = node;
        return list;
    }
    const int position = groupPath.first();
    if (position < 0 || position >= list.size() || !isGroup(list.at(position).toMap())) {
        return std::nullopt;
    }
    // Editing a copy of the whole map carries over the group's logic and its "exclude" flag; only
    // the items are exchanged.
    QVariantMap group = list.at(position).toMap();
    const std::optional<QVariantList> items = replaceNodeAt(groupItems(group), groupPath.mid(1), index, node);
    if (!items) {
        return std::nullopt;
    }
    group[kItems] = *items;
    list[position] = group;
    return list;
}

QVariantMap newGroup() {
    return {{kIsGroup, true}, {kLogic, QStringLiteral("OR")}, {kItems, QVariantList()}, {QStringLiteral("exclude"), false}};
}

} // namespace quillmarsh::condition_tree_editing
