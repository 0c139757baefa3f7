/*
 * Shows the stored file type groups with their extensions as chips, and saves, copies, deletes and
 * uploads them. Reading goes from loadData through the base class's reload to storedRows; saving,
 * copying and deleting go through changeStored, which reads the list again afterwards. Because
 * such a reading can shift the row indices, each coroutine copies the group it needs before its
 * first await and does not use the index again. Editing makes a round trip: editRequested hands
 * out an index, and saveGroup takes it back with the edited values.
 */
#include "presentation/rule_workspace/file_types_view_state.h"

#include "core/detached_task.h"
#include "core/user_context.h"
#include "presentation/rule_workspace/current_library.h"
#include "services/library/cloud_payloads.h"

#include <QPointer>
#include <QUuid>

namespace quillmarsh {

namespace {

const QString kTag = QStringLiteral("FileTypesView");

// Every entry with one leading dot, as the chips show it.
QStringList chipsOf(const Rule &group) {
    // Only the shown text is changed, not the group: "txt" and ".txt" both appear as ".txt".
    QStringList chips;
    for (const QString &extension : group.extensions) {
        chips.append(extension.startsWith(u'.') ? extension : u'.' + extension);
    }
    return chips;
}

} // namespace

FileTypesViewState::FileTypesViewState(QObject *parent) : RecordListState(parent) {}

QHash<int, QByteArray> FileTypesViewState::roleNames() const {
    return {{UuidRole, "uuid"}, {NameRole, "name"}, {ChipsRole, "chips"}, {ChipsTipRole, "chipsTip"},
            {IsUploadingRole, "isUploading"}};
}

QVariant FileTypesViewState::data(const QModelIndex &index, int role) const {
    const Rule *row = rowOf(index);
    if (!row) {
        return {};
    }
    const Rule &group = *row;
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
        return busyItem() == group.uuid;
    default:
        return {};
    }
}

QList<Rule> FileTypesViewState::storedRows() {
    // The user id is asked for at each reading, so a reload after a change of user lists the other
    // user's groups.
    return currentLibrary().getCustomFileTypeGroups(UserContext::instance().uid());
}

QVariantMap FileTypesViewState::getGroupData(int index) const {
    const std::optional<Rule> group = rowAt(index);
    if (!group) {
        return {};
    }
    // The extensions go out as stored, without the dots the chips add.
    return {{"name", group->name}, {"extensions", group->extensions}};
}

QCoro::Task<bool> FileTypesViewState::storeGroup(Rule group) {
    // The callback may capture by reference because the group lives in this coroutine's frame,
    // which lasts until the awaited write has ended.
    QCoro::Task<bool> storing = changeStored([&group] { currentLibrary().saveCustomFileTypeGroup(group); });
    co_return co_await storing;
}

// Only builds the record with a fresh uuid, the current user and the current time; storing it is
// left to the caller.
Rule FileTypesViewState::newGroup(const QString &name, const QStringList &extensions) const {
    Rule group;
    group.kind = RuleKind::fileTypeGroup;
    group.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    group.uid = UserContext::instance().uid();
    group.name = name;
    group.extensions = extensions;
    group.createdAt = DateTime::now();
    return group;
}

void FileTypesViewState::saveGroup(const QString &name, const QStringList &extensions, int index) {
    startDetached(kTag, saveGroupAt(name, extensions, index));
}

QCoro::Task<void> FileTypesViewState::saveGroupAt(QString name, QStringList extensions, int index) {
    // An index outside the list, such as -1, yields a new group. An existing one keeps its uuid,
    // owner and creation time, and the two assignments below replace just its name and extensions.
    Rule group = rowAt(index).value_or(newGroup(name, extensions));
    group.name = name;
    group.extensions = extensions;
    QCoro::Task<bool> storing = storeGroup(std::move(group));
    co_await storing;
}

void FileTypesViewState::copyGroup(int index) {
    startDetached(kTag, storeCopyOf(index));
}

QCoro::Task<void> FileTypesViewState::storeCopyOf(int index) {
    const std::optional<Rule> source = rowAt(index);
    if (!source) {
        co_return;
    }
    QPointer<FileTypesViewState> self(this);
    // The copy gets its own uuid, so it is stored beside its source instead of in its place.
    const Rule copy = newGroup(text("copySuffix", {{"name", source->name}}), source->extensions);
    QCoro::Task<bool> storing = storeGroup(copy);
    // self is tested after the await has finished; tested earlier it would say nothing about the
    // list at the time of the notice.
    if (co_await storing && self) {
        showNotice(QStringLiteral("success"), text("copiedAs", {{"name", copy.name}}), QString());
    }
}

QCoro::Task<void> FileTypesViewState::confirmAndDelete(int index) {
    const std::optional<Rule> group = rowAt(index);
    if (!group) {
        co_return;
    }
    const QString title = text("dialogDeleteFileGroup");
    const QString content = text("dialogDeleteFileGroupDesc", {{"name", group->name}});
    const bool confirmed = co_await confirmDeletion(title, content);
    // A yes also means that the list still exists, as confirmDeletion answers false otherwise, so
    // changeStored may be called here. The id comes from the copy taken before the question,
    // whatever row the index means by now.
    if (confirmed) {
        QCoro::Task<bool> deleting = changeStored([&group] { currentLibrary().deleteCustomFileTypeGroup(group->id); });
        co_await deleting;
    }
}

QCoro::Task<void> FileTypesViewState::upload(int index) {
    // With a failedKey set, the error appears inside the fileTypeUploadError text instead of
    // alone.
    return uploadRow(rowAt(index), IsUploadingRole, cloud_payloads::kFileTypeGroup, cloud_payloads::fileTypeGroupPayload,
                     {QStringLiteral("uploadFailed"), QStringLiteral("fileTypeUploadError"),
                      QStringLiteral("uploadSuccess"), QStringLiteral("fileTypeUploaded")});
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
