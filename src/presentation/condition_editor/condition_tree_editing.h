#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace quillmarsh {

// The condition tree as the wizard holds it: a list of node maps, a leaf {"type", "label", "op",
// "value", "isGroup": false, "exclude": false} or a group {"isGroup": true, "logic", "items",
// "exclude"}. Every function answers a new list and leaves its input alone.
namespace condition_tree_editing {

bool isGroup(const QVariantMap &node);
// A group's logic as shown and edited: "AND" only when it says so, else "OR".
QString groupLogic(const QVariantMap &node);
QVariantList groupItems(const QVariantMap &node);
// The leaves of the tree at any depth: a rule matches on these alone.
int leafCount(const QVariantList &nodes);
// The tree without groups that hold no leaf at any depth.
QVariantList withoutEmptyGroups(const QVariantList &nodes);

// The list reached from the root through the group positions of path (empty: the root list).
QVariantList listAt(const QVariantList &root, const QList<int> &path);
// The root after the list at path became items (and, for a group, its logic became logic); a
// group whose new list is empty leaves its holding list.
QVariantList replaceListAt(const QVariantList &root, const QList<int> &path, const QString &logic,
                           const QVariantList &items);
// The logic of the list at path; rootLogic for the root.
QString logicAt(const QVariantList &root, const QList<int> &path, const QString &rootLogic);

// The group path as the interface gives it.
QList<int> positionsOf(const QVariantList &path);
// The root with node at index of the list reached through groupPath, every enclosing group
// keeping its logic; none when a position of the path is no longer a group or index is gone.
std::optional<QVariantList> replaceNodeAt(const QVariantList &root, const QList<int> &groupPath, int index,
                                          const QVariantMap &node);

// A new group as "Add Sub-group" makes it.
QVariantMap newGroup();

} // namespace condition_tree_editing

} // namespace quillmarsh
