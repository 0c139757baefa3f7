/*
 * Keeps a remembered group path valid while the tree changes: one function adjusts the path for a
 * removal, given root as it was before that removal, and the other checks that each step of a path
 * still lands on a group.
 */
#include "presentation/condition_editor/condition_add_target.h"

#include "presentation/condition_editor/condition_tree_editing.h"

#include <algorithm>

namespace quillmarsh::condition_add_target {

std::optional<QList<int>> afterRemoval(const QVariantList &root, QList<int> listPath, int index,
                                       const QList<int> &target) {
    // A group whose last node goes, goes too: the removal is really that of the group.
    while (!listPath.isEmpty() && condition_tree_editing::listAt(root, listPath).size() <= 1) {
        index = listPath.takeLast();
    }
    const qsizetype depth = listPath.size();
    // A target that is no deeper than the shortened list, or lies in another branch, holds no
    // position that the removal can shift.
    if (target.size() <= depth || !std::equal(listPath.cbegin(), listPath.cend(), target.cbegin())) {
        return target;
    }
    if (target.at(depth) == index) {
        return std::nullopt;
    }
    QList<int> moved = target;
    // Later siblings slide down by one: removing index 1 of the root turns target {3, 0} into {2,
    // 0}, while {0, 4} stays.
    if (moved.at(depth) > index) {
        --moved[depth];
    }
    return moved;
}

bool leadsThroughGroups(const QVariantList &root, const QList<int> &path) {
    QVariantList list = root;
    for (const int position : path) {
        if (position < 0 || position >= list.size() || !condition_tree_editing::isGroup(list.at(position).toMap())) {
            return false;
        }
        list = condition_tree_editing::groupItems(list.at(position).toMap());
    }
    return true;
}

} // namespace quillmarsh::condition_add_target
