#include "presentation/rule_workspace/file_types_view_state.h"

#include "core/detached_task.h"
#include "core/user_context.h"
#include "presentation/rule_workspace/current_library.h"
#include "services/library/cloud_payloads.h"

#include <QUuid>

namespace quillmarsh {

namespace {

const QString kTag = QStringLiteral("FileTypesView");

// Every entry with one leading dot, as the chips show it.
QStringList chipsOf(const Rule &group) {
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
    return currentLibrary().getCustomFileTypeGroups(UserContext::instance().uid());
}

QVariantMap FileTypesViewState::getGroupData(int index) const {
    const std::optional<Rule> group = rowAt(index);
    if (!group) {
        return {};
    }
    return {{"name", group->name}, {"extensions", group->extensions}};
}

bool FileTypesViewState::storeGroup(const Rule &group) {
    return changeStored([&] {
        Rule stored = group;
        currentLibrary().saveCustomFileTypeGroup(stored);
    });
}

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
    Rule group = rowAt(index).value_or(newGroup(name, extensions));
    group.name = name;
    group.extensions = extensions;
    storeGroup(group);
}

void FileTypesViewState::copyGroup(int index) {
    const std::optional<Rule> source = rowAt(index);
    if (!source) {
        return;
    }
    const Rule copy = newGroup(text("copySuffix", {{"name", source->name}}), source->extensions);
    if (storeGroup(copy)) {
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
    if (confirmed) {
        changeStored([&] { currentLibrary().deleteCustomFileTypeGroup(group->id); });
    }
}

QCoro::Task<void> FileTypesViewState::upload(int index) {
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
