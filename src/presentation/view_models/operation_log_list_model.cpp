/*
 * Swaps the run log records under a QML view while keeping the rows that reappear. replaceLogs
 * asks newerRecordsAbove whether the shown rows come back as one block; if so, keepShownRows turns
 * the difference into removals and insertions, and otherwise the model resets.
 */
#include "presentation/view_models/operation_log_list_model.h"

#include "presentation/view_models/operation_log_row.h"

#include <algorithm>
#include <iterator>

namespace quillmarsh {

OperationLogListModel::OperationLogListModel(QObject *parent) : QAbstractListModel(parent) {}

void OperationLogListModel::replaceLogs(QList<OperationLog> logs) {
    if (const std::optional<qsizetype> newer = newerRecordsAbove(logs)) {
        keepShownRows(std::move(logs), *newer);
    } else {
        beginResetModel();
        logs_ = std::move(logs);
        endResetModel();
    }
    Q_EMIT replaced();
}

// Shown 5, 4, 3 and new 7, 6, 5, 4 give 2: record 5 is found at index 2, and min(3, 4 - 2) = 2
// rows are compared. A compared record that is no longer equal, or an empty list on either side,
// gives no value.
std::optional<qsizetype> OperationLogListModel::newerRecordsAbove(const QList<OperationLog> &logs) const {
    if (logs_.isEmpty()) {
        return std::nullopt;
    }
    const auto first = std::find(logs.begin(), logs.end(), logs_.first());
    if (first == logs.end()) {
        return std::nullopt;
    }
    const qsizetype newer = first - logs.begin();
    const qsizetype kept = std::min(logs_.size(), logs.size() - newer);
    if (!std::equal(first, first + kept, logs_.begin())) {
        return std::nullopt;
    }
    return newer;
}

// The shown rows beyond the new list's end go, the newer records come in above the rest, and
// records beyond the shown ones (a larger page) are added at the end.
void OperationLogListModel::keepShownRows(QList<OperationLog> logs, qsizetype newer) {
    // For shown 5, 4, 3 and new 7, 6, 5, 4 with newer at 2, the row of 3 goes first, then 7 and 6
    // come in at the top.
    const qsizetype kept = std::min(logs_.size(), logs.size() - newer);
    if (kept < logs_.size()) {
        beginRemoveRows(QModelIndex(), int(kept), int(logs_.size() - 1));
        logs_.resize(kept);
        endRemoveRows();
    }
    if (newer > 0) {
        beginInsertRows(QModelIndex(), 0, int(newer - 1));
        // Blank records make the room, and the moves fill them before endInsertRows tells the view
        // about the rows.
        logs_.insert(0, newer, OperationLog());
        std::move(logs.begin(), logs.begin() + newer, logs_.begin());
        endInsertRows();
    }
    if (logs.size() > logs_.size()) {
        beginInsertRows(QModelIndex(), int(logs_.size()), int(logs.size() - 1));
        // Starts behind the records already in place, so those moved from above aren't read again.
        std::move(logs.begin() + logs_.size(), logs.end(), std::back_inserter(logs_));
        endInsertRows();
    }
}

int OperationLogListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(logs_.size());
}

QVariant OperationLogListModel::data(const QModelIndex &index, int role) const {
    const QList<OperationLogRole> &roles = operationLogRoles();
    const int key = role - Qt::UserRole;
    if (!index.isValid() || index.row() >= logs_.size() || key < 0 || key >= roles.size()) {
        return {};
    }
    return roles.at(key).value(logs_.at(index.row()));
}

QHash<int, QByteArray> OperationLogListModel::roleNames() const {
    const QList<OperationLogRole> &roles = operationLogRoles();
    QHash<int, QByteArray> names;
    for (int i = 0; i < roles.size(); ++i) {
        names.insert(Qt::UserRole + i, roles.at(i).name);
    }
    return names;
}

} // namespace quillmarsh
