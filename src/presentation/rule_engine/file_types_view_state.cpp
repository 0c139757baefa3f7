/*
 * Lists the current user's file type groups as a model and runs their edits. Saving, copying and
 * deleting write to the current library and then call loadData(), which replaces all rows, so
 * indexes and references into groups_ do not outlast a reload. Deleting and uploading are
 * coroutines started detached; they copy the group before waiting and check that this object still
 * exists afterwards. Uploading changes no rows, only the busy mark and a notice.
 */
#include "presentation/rule_engine/file_types_view_state.h"

#include "core/detached_task.h"
#include "core/user_context.h"
#include "presentation/rule_engine/current_library.h"
#include "presentation/rule_engine/library_item_upload.h"
#include "services/library/cloud_payloads.h"

#include <QPointer>
#include <QUuid>

namespace quillmarsh {

namespace {

const QString kTag = QStringLiteral("FileTypesView");

// Every entry with one leading dot, as the chips show it.
QStringList chipsOf(const Rule &group) {
    QStringList chips;
    for (const QString &extension : group.extensions) {
        // Both "png" and ".png" show as ".png"; the stored entry is not changed.
        chips.append(extension.startsWith(u'.') ? extension : u'.' + extension);
    }
    return chips;
}

} // namespace

FileTypesViewState::FileTypesViewState(QObject *parent) : WorkspaceListState(parent) {}

int FileTypesViewState::rowCount(const QModelIndex &parent) const {
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(groups_.size());
}

QHash<int, QByteArray> FileTypesViewState::roleNames() const {
    return {{UuidRole, "uuid"}, {NameRole, "name"}, {ChipsRole, "chips"}, {ChipsTipRole, "chipsTip"},
            {IsUploadingRole, "isUploading"}};
}

QVariant FileTypesViewState::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= groups_.size()) {
        return {};
    }
    const Rule &group = groups_.at(index.row());
    switch (role) {
    case UuidRole:
        return group.uuid;
    case NameRole:
        return group.name;
    case ChipsRole:
        return chipsOf(group);
    case ChipsTipRole:
        return chipsOf(group).join(QStringLiteral("  "));
    case IsUploadingRole:
        // With no upload running, busyItem() is empty and matches no row.
        return busyItem() == group.uuid;
    default:
        return {};
    }
}

void FileTypesViewState::loadData() {
    QList<Rule> read;
    const QString owner = UserContext::instance().uid();
    // Reads into a local list first, so a failed read leaves the rows and the loading flag as they
    // were.
    if (!runGuarded([&] { read = currentLibrary().getCustomFileTypeGroups(owner); })) {
        return;
    }
    beginResetModel();
    groups_ = read;
    endResetModel();
    isLoading_ = false;
    Q_EMIT loadingChanged();
}

QVariantMap FileTypesViewState::getGroupData(int index) const {
    if (index < 0 || index >= groups_.size()) {
        return {};
    }
    // Extensions are given as stored, without the dot the chips may add.
    return {{"name", groups_.at(index).name}, {"extensions", groups_.at(index).extensions}};
}

bool FileTypesViewState::storeGroup(Rule &group) {
    return runGuarded([&] { currentLibrary().saveCustomFileTypeGroup(group); });
}

Rule FileTypesViewState::newGroup(const QString &name, const QStringList &extensions) const {
    Rule group;
    group.kind = RuleKind::fileTypeGroup;
    // A fresh identifier keeps a copied group distinct from its source.
    group.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    group.uid = UserContext::instance().uid();
    group.name = name;
    group.extensions = extensions;
    group.createdAt = DateTime::now();
    return group;
}

void FileTypesViewState::saveGroup(const QString &name, const QStringList &extensions, int index) {
    // An index outside the list, such as -1, makes a new group. A valid one starts from the stored
    // record, so its identifiers and creation time survive the edit.
    Rule group = index >= 0 && index < groups_.size() ? groups_.at(index) : newGroup(name, extensions);
    group.name = name;
    group.extensions = extensions;
    storeGroup(group);
    // Reloads even after a failed save, so the rows follow what the library holds.
    loadData();
}

void FileTypesViewState::copyGroup(int index) {
    if (index < 0 || index >= groups_.size()) {
        return;
    }
    // This reference ends with the reload below, which is why the notice takes its name from the
    // copy.
    const Rule &source = groups_.at(index);
    Rule copy = newGroup(text("copySuffix", {{"name", source.name}}), source.extensions);
    const bool stored = storeGroup(copy);
    loadData();
    if (stored) {
        showNotice(QStringLiteral("success"), text("copiedAs", {{"name", copy.name}}), QString());
    }
}

QCoro::Task<void> FileTypesViewState::confirmAndDelete(int index) {
    if (index < 0 || index >= groups_.size()) {
        co_return;
    }
    // Copied, because the list may be reloaded while the question is open and the index could then
    // name another group.
    const Rule group = groups_.at(index);
    QPointer<FileTypesViewState> self(this);
    const QVariantMap question{{"title", text("dialogDeleteFileGroup")},
                               {"content", text("dialogDeleteFileGroupDesc", {{"name", group.name}})},
                               {"confirmText", text("delete")},
                               {"cancelText", text("cancel")},
                               {"style", "danger"}};
    const QVariant answer = co_await ask(question);
    // The object is checked before any member is used. Only a true answer deletes; an empty or
    // other one counts as a refusal.
    if (!self || answer != QVariant(true)) {
        co_return;
    }
    runGuarded([&] { currentLibrary().deleteCustomFileTypeGroup(group.id); });
    loadData();
}

QCoro::Task<void> FileTypesViewState::upload(int index) {
    // One upload at a time for the whole list: a second request is dropped while any item is busy.
    if (index < 0 || index >= groups_.size() || busyItem()) {
        co_return;
    }
    const Rule group = groups_.at(index);
    QPointer<FileTypesViewState> self(this);
    setBusyItem(group.uuid, IsUploadingRole);
    const QString dataType = cloud_payloads::kFileTypeGroup;
    // The group is captured by value, so the payload can be built without this object or its rows.
    const std::function<cloud_payloads::Json()> makePayload = [group] { return cloud_payloads::fileTypeGroupPayload(group); };
    const std::optional<QString> failure = co_await uploadLibraryItem(dataType, group.uuid, makePayload);
    if (!self) {
        co_return;
    }
    if (failure) {
        showNotice(QStringLiteral("error"), text("uploadFailed"), text("fileTypeUploadError", {{"e", *failure}}));
    } else {
        showNotice(QStringLiteral("success"), text("uploadSuccess"), text("fileTypeUploaded"));
    }
    // Frees the list for the next upload, after success and failure alike.
    setBusyItem(std::nullopt, IsUploadingRole);
}

void FileTypesViewState::deleteGroup(int index) {
    startDetached(kTag, confirmAndDelete(index));
}

void FileTypesViewState::uploadGroup(int index) {
    startDetached(kTag, upload(index));
}

void FileTypesViewState::editGroup(int index) {
    Q_EMIT editRequested(index);
}

} // namespace quillmarsh
