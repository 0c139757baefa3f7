#pragma once

#include "presentation/rule_workspace/workspace_list_state.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quillmarsh {

// Tab 3: the user's common folders as the recent paths service holds them, newest first; add by
// the picker or by dropping folders, replace, remove, open in the file manager and upload one.
class CommonDirsViewState : public WorkspaceListState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool isDragOver READ isDragOver WRITE setDragOver NOTIFY dragOverChanged)
    Q_PROPERTY(QString uploadingPath READ uploadingPath NOTIFY busyItemChanged)
public:
    enum Role { PathRole = Qt::UserRole + 1, StatusValidRole, StatusTipRole, IsUploadingRole };

    explicit CommonDirsViewState(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool isLoading() const { return isLoading_; }
    bool isDragOver() const { return isDragOver_; }
    void setDragOver(bool over);
    QString uploadingPath() const { return busyItem().value_or(QString()); }
    const QStringList &paths() const { return paths_; }

    // Takes the service's current paths (it does not ask the store itself).
    Q_INVOKABLE void loadData();
    // Asks the page for the folder picker; its answer comes back through addDirectory.
    Q_INVOKABLE void pickAndAddDirectory();
    Q_INVOKABLE void addDirectory(const QString &path);
    // The folders among the dropped items (a text/uri-list), each added in turn, then one notice.
    Q_INVOKABLE void handleDroppedUrls(const QList<QUrl> &urls);
    // Replaces a folder by a newly picked one; the same folder changes nothing.
    Q_INVOKABLE void replaceDirectory(const QString &oldPath, const QString &newPath);
    Q_INVOKABLE void removeDirectory(const QString &path);
    Q_INVOKABLE void openDirectory(const QString &path);
    Q_INVOKABLE void uploadDirectory(const QString &path);

    QCoro::Task<void> uploadToCloud(QString path);

Q_SIGNALS:
    void loadingChanged();
    void dragOverChanged();
    // The page opens the folder picker and hands the chosen folder to addDirectory.
    void pickFolderRequested();

private:

    QStringList paths_;
    bool isLoading_ = true;
    bool isDragOver_ = false;
};

} // namespace quillmarsh
