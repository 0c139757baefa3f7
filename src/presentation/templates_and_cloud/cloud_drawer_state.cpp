/*
 * Runs a drawer list of cloud items whose listing, deleting, downloading and row texts come as
 * callbacks through configure(). load() fills the rows, and the ticks, the single operations and
 * the batches then work on those rows by cloud id. The QML entry points start the matching
 * coroutine detached and return at once. Operations share one busy marker, so a second one is
 * refused while the first runs. After waiting, load() and the four operations check that the
 * object still exists and is open before they touch any member.
 */
#include "presentation/templates_and_cloud/cloud_drawer_state.h"

#include "core/detached_task.h"
#include "core/error_text.h"

#include <QPointer>

namespace quillmarsh {

namespace {

const QString kTag = QStringLiteral("CloudDrawer");

using ItemAction = std::function<QCoro::Task<void>(SyncDataItem)>;

// Runs the action (its own copy, whatever happens to the drawer) on the item; answers the error's
// text, nothing on success.
QCoro::Task<std::optional<QString>> failureOf(ItemAction action, SyncDataItem item) {
    // The call itself stands inside the try, because an action that is a plain function can throw
    // before it has returned a task. Both that error and one raised while waiting become text.
    try {
        QCoro::Task<void> pending = action(std::move(item));
        co_await std::move(pending);
    } catch (...) {
        co_return errorText(std::current_exception());
    }
    co_return std::nullopt;
}

} // namespace

CloudDrawerState::CloudDrawerState(QObject *parent) : WorkspaceListState(parent) {}

// Replaces the callbacks without loading anything; the rows stay as they are until load() runs
// with the new source.
void CloudDrawerState::configure(CloudDrawerSource source, bool selectMode, const QString &title) {
    source_ = std::move(source);
    selectMode_ = selectMode;
    title_ = title;
    Q_EMIT configured();
}

int CloudDrawerState::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QHash<int, QByteArray> CloudDrawerState::roleNames() const {
    return {{CloudIdRole, "cloudId"}, {NumberRole, "number"},           {CellsRole, "cells"},
            {IsSelectedRole, "isSelected"}, {IsBusyRole, "isBusy"}, {StatusRole, "status"},
            {StatusColorRole, "statusColor"}, {ChipsRole, "chips"}};
}

QVariant CloudDrawerState::data(const QModelIndex &index, int role) const {
    // Rows past the end get an empty value, so a view holding an old index after a shorter reload
    // reads nothing out of range.
    if (!index.isValid() || index.row() >= items_.size()) {
        return {};
    }
    const SyncDataItem &item = items_.at(index.row());
    switch (role) {
    case CloudIdRole:
        return item.id;
    case NumberRole:
        return index.row() + 1;
    case CellsRole:
        // The page may leave rowCells, status and chips unset; calling an empty std::function
        // would throw, so each is tested first and an empty value stands in.
        return source_.rowCells ? source_.rowCells(item) : QStringList();
    case IsSelectedRole:
        return selection_.contains(item.id);
    case IsBusyRole:
        // Answers the same for every row: while one item or a batch is in work, all rows count as
        // busy, since no other operation may start.
        return busyItem().has_value();
    case StatusRole:
        if (!source_.status) {
            return QString();
        }
        return source_.status(item) == ValidationStatus::valid ? QStringLiteral("valid") : QStringLiteral("invalid");
    case StatusColorRole:
        return source_.status ? ResourceLibraryValidationService::getStatusColor(source_.status(item)) : QColor();
    case ChipsRole:
        return source_.chips ? source_.chips(item) : QStringList();
    default:
        return {};
    }
}

std::optional<SyncDataItem> CloudDrawerState::itemOf(const QString &cloudId) const {
    for (const SyncDataItem &item : items_) {
        if (item.id == cloudId) {
            return item;
        }
    }
    return std::nullopt;
}

// Walks the rows instead of the selection set, so a batch runs in list order and the unordered set
// has no say in it.
QList<SyncDataItem> CloudDrawerState::selectedItems() const {
    QList<SyncDataItem> chosen;
    for (const SyncDataItem &item : items_) {
        if (selection_.contains(item.id)) {
            chosen.append(item);
        }
    }
    return chosen;
}

QCoro::Task<void> CloudDrawerState::load() {
    // The coroutine holds only a raw this, which may be gone after the wait. The QPointer turns
    // null in that case and is tested before any member is used.
    QPointer<CloudDrawerState> self(this);
    isLoading_ = true;
    errorText_.clear();
    // Ticks do not survive a reload, so the selection cannot keep ids that the new list no longer
    // has.
    selection_.clear();
    Q_EMIT stateChanged();
    // Stays empty when loading failed, which tells a failure apart from a cloud list that loaded
    // with no items.
    std::optional<QList<SyncDataItem>> loaded;
    QString failure;
    try {
        QCoro::Task<QList<SyncDataItem>> pending = source_.loader();
        loaded = co_await std::move(pending);
    } catch (...) {
        failure = quillmarsh::errorText(std::current_exception());
    }
    // The test of self must come first, because isOpen_ is itself a member of the object that may
    // be gone.
    if (!self || !isOpen_) {
        co_return;
    }
    beginResetModel();
    // On failure the earlier items stay in the model and only the error text is set; the reset
    // then shows the same rows again.
    if (loaded) {
        items_ = *loaded;
    } else {
        errorText_ = failure;
    }
    endResetModel();
    isLoading_ = false;
    Q_EMIT stateChanged();
}

void CloudDrawerState::selectionChanged() {
    // With no rows the last index would be row -1, so dataChanged is sent only for a filled list.
    // It covers all rows but names just the tick role.
    if (!items_.isEmpty()) {
        Q_EMIT dataChanged(index(0), index(static_cast<int>(items_.size()) - 1), {IsSelectedRole});
    }
    Q_EMIT stateChanged();
}

void CloudDrawerState::toggleSelection(const QString &cloudId) {
    // QSet::remove answers whether the id was there, so one call both unticks a ticked row and
    // detects one that has to be ticked.
    if (!selection_.remove(cloudId)) {
        selection_.insert(cloudId);
    }
    selectionChanged();
}

void CloudDrawerState::toggleSelectAll() {
    // Compares sizes only, which relies on the item ids being distinct. With 2 of 3 rows ticked
    // the sizes differ and all 3 become ticked; with 3 of 3 the selection ends empty.
    const bool all = selection_.size() == items_.size();
    selection_.clear();
    if (!all) {
        for (const SyncDataItem &item : items_) {
            selection_.insert(item.id);
        }
    }
    selectionChanged();
}

QCoro::Task<void> CloudDrawerState::downloadOne(QString cloudId) {
    const std::optional<SyncDataItem> item = itemOf(cloudId);
    // An unknown id or a running operation ends the call silently, before anything is marked or
    // shown.
    if (!item || busyItem()) {
        co_return;
    }
    QPointer<CloudDrawerState> self(this);
    setBusyItem(cloudId, IsBusyRole);
    // The callback and the item are copied into failureOf, so the download neither depends on the
    // row nor on the drawer while it runs. Closing the drawer does not stop it, only its result
    // goes unshown.
    QCoro::Task<std::optional<QString>> downloading = failureOf(source_.download, *item);
    const std::optional<QString> failure = co_await std::move(downloading);
    if (!self || !isOpen_) {
        co_return;
    }
    // The marker is cleared ahead of both outcomes, so a failed download leaves the rows usable
    // for another try.
    setBusyItem(std::nullopt, IsBusyRole);
    if (failure) {
        showNotice(QStringLiteral("error"), text("downloadFailed"), *failure);
        co_return;
    }
    showNotice(QStringLiteral("success"), text("downloadSuccess"), QString());
    // A single download that worked also closes the drawer, whereas after a batch it stays open.
    close();
}

QCoro::Task<void> CloudDrawerState::deleteOne(QString cloudId) {
    const std::optional<SyncDataItem> item = itemOf(cloudId);
    if (!item || busyItem()) {
        co_return;
    }
    QPointer<CloudDrawerState> self(this);
    const QVariantMap question{{"title", text("confirmDeleteCloudRule")},
                               {"content", text("dialogDeleteCloudRuleDesc")},
                               {"confirmText", text("delete")},
                               {"cancelText", text("cancel")},
                               {"style", "danger"}};
    const QVariant answer = co_await ask(question);
    // Everything is tested again because the question may stay open for long: the drawer can close
    // or another operation can start meanwhile. Any answer other than true, an empty one included,
    // counts as no.
    if (!self || !isOpen_ || answer != QVariant(true) || busyItem()) {
        co_return;
    }
    setBusyItem(cloudId, IsBusyRole);
    QCoro::Task<std::optional<QString>> deleting = failureOf(source_.deleter, *item);
    // Only whether it failed is kept here; unlike a download, the notice does not carry the
    // error's text.
    const bool failed = (co_await std::move(deleting)).has_value();
    if (!self || !isOpen_) {
        co_return;
    }
    setBusyItem(std::nullopt, IsBusyRole);
    if (failed) {
        showNotice(QStringLiteral("error"), text("deleteCloudFailed"), QString());
        co_return;
    }
    // Fetches the list anew instead of removing the row locally, which also clears the ticks of
    // the other rows.
    loadData();
    showNotice(QStringLiteral("success"), text("deleteCloudSuccess"), QString());
}

QCoro::Task<int> CloudDrawerState::runEach(std::function<QCoro::Task<void>(SyncDataItem)> action,
                                          QList<SyncDataItem> items) {
    // Items run strictly one after another, and a failure is counted without stopping the rest.
    // The loop uses its own copies and no member, so it needs nothing from the drawer between
    // items.
    int failed = 0;
    for (const SyncDataItem &item : items) {
        QCoro::Task<std::optional<QString>> running = failureOf(action, item);
        const std::optional<QString> failure = co_await std::move(running);
        failed += failure ? 1 : 0;
    }
    co_return failed;
}

void CloudDrawerState::showBatchResult(const QString &key, int success, int failed) {
    // One failure is enough to turn the notice into a warning, even when all other items went
    // through.
    showNotice(failed == 0 ? QStringLiteral("success") : QStringLiteral("warning"),
               text(key, {{"success", QString::number(success)}, {"fail", QString::number(failed)}}), QString());
}

QCoro::Task<void> CloudDrawerState::deleteSelected() {
    // The items are fixed before the question is asked, so the count shown there and the items
    // deleted agree even if ticks change while it is open.
    const QList<SyncDataItem> chosen = selectedItems();
    if (chosen.isEmpty() || busyItem()) {
        co_return;
    }
    QPointer<CloudDrawerState> self(this);
    const QVariantMap question{{"title", text("confirmBatchDelete")},
                               {"content", text("batchDeleteCount", {{"count", QString::number(chosen.size())}})},
                               {"confirmText", text("delete")},
                               {"cancelText", text("cancel")},
                               {"style", "danger"}};
    const QVariant answer = co_await ask(question);
    if (!self || !isOpen_ || answer != QVariant(true) || busyItem()) {
        co_return;
    }
    // The batch marker takes the place of an item id, so the same busy check also blocks single
    // operations for the whole run.
    setBusyItem(kBatch, IsBusyRole);
    QCoro::Task<int> deleting = runEach(source_.deleter, chosen);
    const int failed = co_await std::move(deleting);
    if (!self || !isOpen_) {
        co_return;
    }
    // Reloads even after failures, since the other items may be gone from the cloud. With 5 chosen
    // and 2 failed, the notice gets 3 as success and 2 as fail.
    loadData();
    showBatchResult(QStringLiteral("batchDeleteResult"), static_cast<int>(chosen.size()) - failed, failed);
    setBusyItem(std::nullopt, IsBusyRole);
}

QCoro::Task<void> CloudDrawerState::downloadSelected() {
    const QList<SyncDataItem> chosen = selectedItems();
    if (chosen.isEmpty() || busyItem()) {
        co_return;
    }
    QPointer<CloudDrawerState> self(this);
    setBusyItem(kBatch, IsBusyRole);
    QCoro::Task<int> downloading = runEach(source_.download, chosen);
    const int failed = co_await std::move(downloading);
    if (!self || !isOpen_) {
        co_return;
    }
    // Ticks are cleared whatever the outcome, so items that failed must be ticked again for
    // another try. The list is not reloaded here.
    selection_.clear();
    selectionChanged();
    setBusyItem(std::nullopt, IsBusyRole);
    showBatchResult(QStringLiteral("batchDownloadResult"), static_cast<int>(chosen.size()) - failed, failed);
}

void CloudDrawerState::loadData() {
    startDetached(kTag, load());
}

void CloudDrawerState::downloadSingle(const QString &cloudId) {
    startDetached(kTag, downloadOne(cloudId));
}

void CloudDrawerState::deleteSingle(const QString &cloudId) {
    startDetached(kTag, deleteOne(cloudId));
}

void CloudDrawerState::batchDownload() {
    startDetached(kTag, downloadSelected());
}

void CloudDrawerState::batchDelete() {
    startDetached(kTag, deleteSelected());
}

void CloudDrawerState::selectItem(const QString &cloudId) {
    const std::optional<SyncDataItem> item = itemOf(cloudId);
    // Does nothing when the id is not listed or the page gave no select callback.
    if (item && source_.select) {
        source_.select(*item);
    }
}

void CloudDrawerState::close() {
    // The flag falls before the signal, so handlers of closeRequested already see a closed drawer
    // and a pending coroutine that resumes from then on gives up.
    isOpen_ = false;
    Q_EMIT closeRequested();
}

} // namespace quillmarsh
