/*
 * Serves string-keyed maps as rows to a QML view, translating a role number into a position in
 * keys_ and from there into a map lookup.
 */
#include "presentation/view_models/record_list_model.h"

namespace quillmarsh {

RecordListModel::RecordListModel(QList<QByteArray> keys, QObject *parent)
    : QAbstractListModel(parent), keys_(std::move(keys)) {}

void RecordListModel::resetRows(QList<QVariantMap> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int RecordListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const {
    // With keys id and name, Qt::UserRole + 1 gives 1 and reads name. Roles below Qt::UserRole
    // turn negative and answer an invalid value, as does a key missing from the row's map.
    const int key = role - Qt::UserRole;
    if (!index.isValid() || index.row() >= rows_.size() || key < 0 || key >= keys_.size()) {
        return {};
    }
    return rows_.at(index.row()).value(QString::fromLatin1(keys_.at(key)));
}

QHash<int, QByteArray> RecordListModel::roleNames() const {
    QHash<int, QByteArray> names;
    for (int i = 0; i < keys_.size(); ++i) {
        names.insert(Qt::UserRole + i, keys_.at(i));
    }
    return names;
}

} // namespace quillmarsh
