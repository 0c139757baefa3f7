/*
 * Shows the common folders as a flat list model over a copy of the paths in RecentPathsService.
 * Adding, dropping, replacing and removing go to the service first and then through loadData,
 * which swaps the whole copy in a model reset; the rows are not edited in place. A folder's
 * validity is worked out when the view reads it. An upload runs as a coroutine, one at a time,
 * with the inherited busy item marking its row.
 */
#include "presentation/rule_workspace/common_dirs_view_state.h"

#include "core/detached_task.h"
#include "presentation/templates_and_cloud/library_item_upload.h"
#include "presentation/platform/folder_opener.h"
#include "presentation/rule_workspace/resource_library_validation_service.h"
#include "services/library/cloud_payloads.h"
#include "services/recent_paths_service.h"

#include <QFileInfo>

namespace quillmarsh {

namespace {

const QString kTag = QStringLiteral("CommonDirsView");

ValidationStatus statusOf(const QString &path) {
    return ResourceLibraryValidationService::instance().validateCommonDir(path);
}

// The uuid of the first common-folder record whose first folder is the path, else "".
QString recordIdOf(const QString &path) {
    for (const Rule &record : RecentPathsService::instance().records) {
        if (!record.sourceDirs.isEmpty() && record.sourceDirs.first() == path) {
            return record.uuid;
        }
    }
    return QString();
}

} // namespace

CommonDirsViewState::CommonDirsViewState(QObject *parent) : WorkspaceListState(parent) {}

int CommonDirsViewState::rowCount(const QModelIndex &parent) const {
    // A list row has no children, so a valid parent must answer 0.
    return parent.isValid() ? 0 : static_cast<int>(paths_.size());
}

QHash<int, QByteArray> CommonDirsViewState::roleNames() const {
    return {{PathRole, "path"}, {StatusValidRole, "statusValid"}, {StatusTipRole, "statusTip"},
            {IsUploadingRole, "isUploading"}};
}

QVariant CommonDirsViewState::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= paths_.size()) {
        return {};
    }
    const QString &path = paths_.at(index.row());
    switch (role) {
    case PathRole:
        return path;
    case StatusValidRole:
        // Nothing is cached: both status roles validate the path again on each read. A folder
        // deleted on disk therefore shows as such only when the view next reads its row.
        return statusOf(path) == ValidationStatus::valid;
    case StatusTipRole:
        return ResourceLibraryValidationService::getStatusMessage(statusOf(path), path);
    case IsUploadingRole:
        // With no upload running the busy item is empty and equals no path.
        return busyItem() == path;
    default:
        return {};
    }
}

void CommonDirsViewState::setDragOver(bool over) {
    if (isDragOver_ != over) {
        isDragOver_ = over;
        Q_EMIT dragOverChanged();
    }
}

void CommonDirsViewState::loadData() {
    QStringList paths;
    // Read before the reset begins, so a failing read cannot leave the model between
    // beginResetModel and endResetModel.
    runGuarded([&] { paths = RecentPathsService::instance().paths; });
    beginResetModel();
    paths_ = paths;
    endResetModel();
    isLoading_ = false;
    Q_EMIT loadingChanged();
}

void CommonDirsViewState::pickAndAddDirectory() {
    Q_EMIT pickFolderRequested();
}

void CommonDirsViewState::addDirectory(const QString &path) {
    if (path.isEmpty()) {
        return;
    }
    runGuarded([&] { RecentPathsService::instance().addPath(path); });
    loadData();
}

void CommonDirsViewState::handleDroppedUrls(const QList<QUrl> &urls) {
    setDragOver(false);
    int added = 0;
    for (const QUrl &url : urls) {
        const QString path = url.toLocalFile();
        // The order matters: addPath runs only for a local path that is an existing folder. A web
        // link has no local path and a plain file is no folder, so dropping one folder, one file
        // and one link counts 1.
        if (!path.isEmpty() && QFileInfo(path).isDir() && runGuarded([&] { RecentPathsService::instance().addPath(path); })) {
            ++added;
        }
    }
    loadData();
    if (added == 0) {
        showNotice(QStringLiteral("warning"), text("dropFolderOnly"), text("dropFolderOnlyDesc"));
    } else {
        showNotice(QStringLiteral("success"), text("addedDirs", {{"n", QString::number(added)}}), QString());
    }
}

void CommonDirsViewState::replaceDirectory(const QString &oldPath, const QString &newPath) {
    if (newPath.isEmpty() || newPath == oldPath) {
        return;
    }
    // Both steps share one guarded call, so the new folder is not added when removing the old one
    // throws.
    runGuarded([&] {
        RecentPathsService::instance().removePath(oldPath);
        RecentPathsService::instance().addPath(newPath);
    });
    loadData();
}

void CommonDirsViewState::removeDirectory(const QString &path) {
    runGuarded([&] { RecentPathsService::instance().removePath(path); });
    loadData();
}

void CommonDirsViewState::openDirectory(const QString &path) {
    if (!openFolderInFileManager(path)) {
        showNotice(QStringLiteral("error"), text("openDirFailed"), text("openDirError", {{"e", text("dirNotExist")}}));
    }
}

// The path is taken by value because the coroutine goes on after the caller's string may be gone.
QCoro::Task<void> CommonDirsViewState::uploadToCloud(QString path) {
    // A second upload request is dropped silently while one is running.
    if (busyItem()) {
        co_return;
    }
    // The page can be destroyed during the upload. After the co_await, self must be checked before
    // any member is touched.
    QPointer<CommonDirsViewState> self(this);
    setBusyItem(path, IsUploadingRole);
    QString id;
    runGuarded([&] { id = recordIdOf(path); });
    const QString dataType = cloud_payloads::kCommonDir;
    // Captures its own copy of the path, as the upload decides when to call it.
    const std::function<cloud_payloads::Json()> makePayload = [path] { return cloud_payloads::commonDirPayload(path); };
    const std::optional<QString> failure = co_await uploadLibraryItem(dataType, id, makePayload);
    if (!self) {
        co_return;
    }
    // A value here is the error text; an empty optional means the upload succeeded.
    if (failure) {
        showNotice(QStringLiteral("error"), text("uploadFailed"), text("dirUploadError", {{"e", *failure}}));
    } else {
        showNotice(QStringLiteral("success"), text("uploadSuccess"), text("dirUploaded"));
    }
    // Reached after success and failure alike; without it the check at the top would refuse every
    // later upload.
    setBusyItem(std::nullopt, IsUploadingRole);
}

void CommonDirsViewState::uploadDirectory(const QString &path) {
    startDetached(kTag, uploadToCloud(path));
}

} // namespace quillmarsh
