#pragma once

#include "data/models/operation_log.h"

#include <QAbstractListModel>
#include <QList>

#include <optional>

namespace quillmarsh {

// Run log records for a QML view. Each role of a row is read from its record when the view asks
// for it, so a load only swaps the list. The owner replaces all records at once after each load.
class OperationLogListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit OperationLogListModel(QObject *parent = nullptr);

    // Rows a reload finds again, in their order and below any newer ones, stay as they are: a
    // view keeps their items instead of making every row anew, as it does after a reset. Any
    // other change resets the model.
    void replaceLogs(QList<OperationLog> logs);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    // After every replacement, whether rows were kept or not.
    void replaced();

private:
    // How many of the new records stand above the shown ones, which follow them unchanged; none
    // when the new list is not of that form.
    std::optional<qsizetype> newerRecordsAbove(const QList<OperationLog> &logs) const;
    void keepShownRows(QList<OperationLog> logs, qsizetype newer);

    QList<OperationLog> logs_;
};

} // namespace quillmarsh
