#include "presentation/view_models/operation_log_list_model.h"

#include "presentation/view_models/operation_log_row.h"

namespace quillmarsh {

OperationLogListModel::OperationLogListModel(QObject *parent) : QAbstractListModel(parent) {}

void OperationLogListModel::resetLogs(QList<OperationLog> logs) {
    beginResetModel();
    logs_ = std::move(logs);
    endResetModel();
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
