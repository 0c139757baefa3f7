/*
 * Holds the rows of a workspace list and runs the reading, changing, confirming and uploading that
 * such lists share. A change is awaited in the store, then reload fetches the rows through the
 * virtual storedRows and showRows swaps them within a model reset. Each coroutine keeps a guarded
 * pointer to the list and tests it after waiting, before touching members. The busy item admits
 * one upload at a time and must be cleared at its end.
 */
#include "presentation/rule_workspace/record_list_state.h"

#include "core/error_text.h"
#include "data/services/database_service.h"
#include "presentation/rule_workspace/rule_list_arithmetic.h"
#include "presentation/templates_and_cloud/library_item_upload.h"

#include <QPointer>

namespace quillmarsh {

RecordListState::RecordListState(QObject *parent) : WorkspaceListState(parent) {}

int RecordListState::rowCount(const QModelIndex &parent) const {
    // A valid parent is itself a row, and rows of this flat list have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

std::optional<Rule> RecordListState::listedRow(const QString &uuid) const {
    return listedByUuid(rows_, uuid);
}

std::optional<Rule> RecordListState::rowAt(int position) const {
    if (position < 0 || position >= rows_.size()) {
        return std::nullopt;
    }
    return rows_.at(position);
}

const Rule *RecordListState::rowOf(const QModelIndex &index) const {
    if (!index.isValid() || index.row() >= rows_.size()) {
        return nullptr;
    }
    // Points into rows_, so it holds only until the next showRows; a coroutine should take the
    // copy from rowAt or listedRow instead.
    return &rows_.at(index.row());
}

void RecordListState::showRows(QList<Rule> rows, const std::function<void()> &alongside) {
    beginResetModel();
    rows_ = std::move(rows);
    if (alongside) {
        alongside();
    }
    endResetModel();
}

void RecordListState::reload() {
    isLoading_ = true;
    Q_EMIT loadingChanged();
    // Read into a local list first, so a read that throws halfway leaves rows_ as it was.
    QList<Rule> read;
    if (runGuarded([&] { read = storedRows(); })) {
        showRows(std::move(read));
    }
    isLoading_ = false;
    Q_EMIT loadingChanged();
}

QCoro::Task<bool> RecordListState::changeStored(std::function<void()> change) {
    QPointer<RecordListState> self(this);
    bool changed = false;
    try {
        co_await DatabaseService::instance().store().awaitedWrite([&] {
            // The list can disappear while the write lock is awaited; the change, which may use
            // it, is then skipped.
            if (self) {
                change();
                changed = true;
            }
        });
    } catch (...) {
        if (self) {
            showOperationFailed(errorText(std::current_exception()));
        }
    }
    if (!self) {
        co_return false;
    }
    reload();
    co_return changed;
}

QCoro::Task<bool> RecordListState::confirmDeletion(QString title, QString content) {
    QPointer<RecordListState> self(this);
    const QVariantMap question{{"title", title},
                               {"content", content},
                               {"confirmText", text("delete")},
                               {"cancelText", text("cancel")},
                               {"style", "danger"}};
    const QVariant answer = co_await ask(question);
    // Anything but true counts as no, an empty answer included.
    co_return self && answer == QVariant(true);
}

QCoro::Task<void> RecordListState::uploadRow(std::optional<Rule> row, int busyRole, QString dataType,
                                             std::function<nlohmann::ordered_json(const Rule &)> makePayload,
                                             UploadNotices notices, std::function<void()> afterSuccess) {
    // A second request during a running upload is dropped without a notice.
    if (!row || busyItem()) {
        co_return;
    }
    QPointer<RecordListState> self(this);
    const QString uuid = row->uuid;
    setBusyItem(uuid, busyRole);
    // The payload is made from a copy of the row, so a reload during the upload cannot alter what
    // is sent.
    const std::function<nlohmann::ordered_json()> payload = [makePayload, uploaded = *row] {
        return makePayload(uploaded);
    };
    const std::optional<QString> failure = co_await uploadLibraryItem(dataType, uuid, payload);
    if (!self) {
        co_return;
    }
    if (failure) {
        const QString content = notices.failedKey.isEmpty() ? *failure : text(notices.failedKey, {{"e", *failure}});
        showNotice(QStringLiteral("error"), text(notices.failedTitle), content);
    } else {
        if (afterSuccess) {
            afterSuccess();
        }
        const QString content = notices.succeededKey.isEmpty() ? QString() : text(notices.succeededKey);
        showNotice(QStringLiteral("success"), text(notices.succeededTitle), content);
    }
    // Reached after success and failure alike; a busy item left set would block every later upload
    // of this list.
    setBusyItem(std::nullopt, busyRole);
}

} // namespace quillmarsh
