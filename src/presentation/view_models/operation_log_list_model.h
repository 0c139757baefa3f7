#pragma once

#include "data/models/operation_log.h"

#include <QAbstractListModel>
#include <QList>

namespace quillmarsh {

// Run log records for a QML view. Each role of a row is read from its record when the view asks
// for it, so a load only swaps the list. The owner replaces all records at once after each load.
class OperationLogListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit OperationLogListModel(QObject *parent = nullptr);

    void resetLogs(QList<OperationLog> logs);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<OperationLog> logs_;
};

} // namespace quillmarsh
