#pragma once

#include "data/models/rule.h"
#include "presentation/rule_workspace/workspace_list_state.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace quillmarsh {

// What the workspace lists of stored records share (the automatic rules, the template libraries,
// the protection rules, the file type groups): the rows, reading them again after a change of the
// store, deletion after the danger question, and the upload of one row at a time.
class RecordListState : public WorkspaceListState {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
public:
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;

    virtual bool isLoading() const { return isLoading_; }
    const QList<Rule> &rows() const { return rows_; }
    std::optional<Rule> listedRow(const QString &uuid) const;
    // The row at the position, or nothing.
    std::optional<Rule> rowAt(int position) const;

    // Reads the rows again from the store; a failing read shows the operationFailed bar and keeps
    // the rows. The loading ends either way, so the list never hides behind its spinner.
    Q_INVOKABLE void reload();

Q_SIGNALS:
    void loadingChanged();

protected:
    explicit RecordListState(QObject *parent = nullptr);

    // The list's records as the store holds them now; lists fed otherwise never reload.
    virtual QList<Rule> storedRows() { return rows_; }
    // The row behind a model index, or none.
    const Rule *rowOf(const QModelIndex &index) const;
    // Shows these rows; `alongside` updates what the list keeps beside them within the same reset.
    void showRows(QList<Rule> rows, const std::function<void()> &alongside = {});
    // Runs a change of the store in one write transaction, its lock awaited at the loop's own level
    // (Store::awaitedWrite), then reads the rows again (a failed change reverts what a row control
    // already shows); false when the change failed (the operationFailed bar says why) or the list
    // went away meanwhile. `change` must not await.
    QCoro::Task<bool> changeStored(std::function<void()> change);
    // Asks the danger question of a deletion: true when confirmed and the list still exists.
    QCoro::Task<bool> confirmDeletion(QString title, QString content);

    // The notices of an upload, as text keys: an empty failedKey shows the error itself, else that
    // text with the error as "e"; an empty succeededKey shows no content.
    struct UploadNotices {
        QString failedTitle;
        QString failedKey;
        QString succeededTitle;
        QString succeededKey;
    };
    // Uploads the row (nothing when it is none) as one library item while no other upload of this
    // list runs, its busy role set meanwhile; afterSuccess runs before the success notice.
    QCoro::Task<void> uploadRow(std::optional<Rule> row, int busyRole, QString dataType,
                                std::function<nlohmann::ordered_json(const Rule &)> makePayload,
                                UploadNotices notices, std::function<void()> afterSuccess = {});

private:
    QList<Rule> rows_;
    bool isLoading_ = true;
};

} // namespace quillmarsh
