#pragma once

#include <QList>
#include <QVariantList>

#include <optional>

namespace quillmarsh::condition_add_target {

// The list that a new condition goes into is named by its group path (empty: the root list).
// Rows removed from the tree while the condition is being made move that list up, or take it
// with them; these keep the path pointing at the same list.

// The path of target after the node at index of the list at listPath was removed from root,
// groups left empty going with their last node (as the tree editing does); none when the
// removal took the target list with it.
std::optional<QList<int>> afterRemoval(const QVariantList &root, QList<int> listPath, int index,
                                       const QList<int> &target);

// Whether every position of path still holds a group of root, so that a node can be added there.
bool leadsThroughGroups(const QVariantList &root, const QList<int> &path);

} // namespace quillmarsh::condition_add_target
