#pragma once

#include "data/services/api/sync_records.h"
#include "presentation/rule_workspace/resource_library_validation_service.h"
#include "presentation/rule_workspace/workspace_list_state.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace quillmarsh {

// What the page gives a cloud drawer for one kind of library item: how to list, delete,
// download and (optionally) select an item, and the texts of the header and of each row.
struct CloudDrawerSource {
    std::function<QCoro::Task<QList<SyncDataItem>>()> loader;
    std::function<QCoro::Task<void>(SyncDataItem)> deleter;
    std::function<QCoro::Task<void>(SyncDataItem)> download;
    std::function<void(const SyncDataItem &)> select;
    QStringList headers;
    std::function<QStringList(const SyncDataItem &)> rowCells;
    // Optional: the row's status mark ahead of its cells, and small chips after them.
    std::function<ValidationStatus(const SyncDataItem &)> status;
    std::function<QStringList(const SyncDataItem &)> chips;
};

// The drawer over the workspace that lists the items of one kind kept in the cloud. Manage mode:
// rows are ticked, downloaded and deleted one by one or in a batch, one operation at a time (the
// busy marker is the item's id or "__batch__"). Select mode: each row hands its item to the page.
// Results that arrive after the drawer was closed change nothing.
class CloudDrawerState : public WorkspaceListState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isSelectMode READ isSelectMode NOTIFY configured)
    Q_PROPERTY(QString title READ title NOTIFY configured)
    Q_PROPERTY(QStringList headers READ headers NOTIFY configured)
    Q_PROPERTY(bool hasStatusMark READ hasStatusMark NOTIFY configured)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString busyMarker READ busyMarker NOTIFY busyItemChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY stateChanged)
    Q_PROPERTY(bool isAllSelected READ isAllSelected NOTIFY stateChanged)
public:
    static inline const QString kBatch = QStringLiteral("__batch__");
    enum Role {
        CloudIdRole = Qt::UserRole + 1,
        NumberRole,
        CellsRole,
        IsSelectedRole,
        IsBusyRole,
        // "valid", "invalid", or "" for a kind without a status mark.
        StatusRole,
        StatusColorRole,
        ChipsRole
    };

    explicit CloudDrawerState(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void configure(CloudDrawerSource source, bool selectMode, const QString &title);
    bool isSelectMode() const { return selectMode_; }
    QString title() const { return title_; }
    QStringList headers() const { return source_.headers; }
    // The kind's rows carry a status mark ahead of their cells; the header keeps its room.
    bool hasStatusMark() const { return static_cast<bool>(source_.status); }
    bool isLoading() const { return isLoading_; }
    QString errorText() const { return errorText_; }
    QString busyMarker() const { return busyItem().value_or(QString()); }
    int selectedCount() const { return static_cast<int>(selection_.size()); }
    bool isAllSelected() const { return !items_.isEmpty() && selection_.size() == items_.size(); }
    const QList<SyncDataItem> &items() const { return items_; }
    bool isOpen() const { return isOpen_; }

    QCoro::Task<void> load();
    QCoro::Task<void> downloadOne(QString cloudId);
    QCoro::Task<void> deleteOne(QString cloudId);
    QCoro::Task<void> downloadSelected();
    QCoro::Task<void> deleteSelected();

    Q_INVOKABLE void loadData();
    Q_INVOKABLE void toggleSelection(const QString &cloudId);
    Q_INVOKABLE void toggleSelectAll();
    Q_INVOKABLE void downloadSingle(const QString &cloudId);
    Q_INVOKABLE void deleteSingle(const QString &cloudId);
    Q_INVOKABLE void batchDownload();
    Q_INVOKABLE void batchDelete();
    Q_INVOKABLE void selectItem(const QString &cloudId);
    // The drawer goes: nothing that finishes later changes it.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void configured();
    void stateChanged();
    void closeRequested();

private:
    std::optional<SyncDataItem> itemOf(const QString &cloudId) const;
    QList<SyncDataItem> selectedItems() const;
    // Runs the action on each item in turn; answers the number that failed.
    QCoro::Task<int> runEach(std::function<QCoro::Task<void>(SyncDataItem)> action, QList<SyncDataItem> items);
    void showBatchResult(const QString &key, int success, int failed);
    // Redraws the rows' ticks and the selection count.
    void selectionChanged();

    CloudDrawerSource source_;
    bool selectMode_ = false;
    QString title_;
    QList<SyncDataItem> items_;
    bool isLoading_ = true;
    QString errorText_;
    QSet<QString> selection_;
    bool isOpen_ = true;
};

} // namespace quillmarsh
