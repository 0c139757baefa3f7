#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QVariantMap>

namespace quillmarsh {

// A list of records for a QML view: one map per row, one role per key (the keys given at
// construction, in order). The owner replaces all rows at once after each load.
class RecordListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit RecordListModel(QList<QByteArray> keys, QObject *parent = nullptr);

    void resetRows(QList<QVariantMap> rows);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<QByteArray> keys_;
    QList<QVariantMap> rows_;
};

} // namespace quillmarsh
