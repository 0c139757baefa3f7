#pragma once

#include "data/models/rule.h"
#include "presentation/rule_workspace/record_list_state.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

// Tab 4: the file type groups of the current user (the user context's id, "guest" while nobody
// is signed in), oldest first, referred to by row index. Copy, delete (after a question) and
// upload one group at a time; the group editor's result is stored here.
class FileTypesViewState : public RecordListState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString uploadingUuid READ uploadingUuid NOTIFY busyItemChanged)
public:
    enum Role { UuidRole = Qt::UserRole + 1, NameRole, ChipsRole, ChipsTipRole, IsUploadingRole };

    explicit FileTypesViewState(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString uploadingUuid() const { return busyItem().value_or(QString()); }

    Q_INVOKABLE void loadData() { reload(); }
    // {"name", "extensions"} of the group at the index; empty when there is none.
    Q_INVOKABLE QVariantMap getGroupData(int index) const;
    // Stores the editor's result into the group at the index, or as a new group when the index
    // is not a row of the list; then reads the list again.
    Q_INVOKABLE void saveGroup(const QString &name, const QStringList &extensions, int index);
    Q_INVOKABLE void copyGroup(int index);
    Q_INVOKABLE void deleteGroup(int index);
    Q_INVOKABLE void uploadGroup(int index);
    Q_INVOKABLE void editGroup(int index);

    QCoro::Task<void> confirmAndDelete(int index);
    QCoro::Task<void> upload(int index);

Q_SIGNALS:
    // The page opens the group editor on the group at the index.
    void editRequested(int index);

private:
    QList<Rule> storedRows() override;
    QCoro::Task<bool> storeGroup(Rule group);
    QCoro::Task<void> saveGroupAt(QString name, QStringList extensions, int index);
    QCoro::Task<void> storeCopyOf(int index);
    Rule newGroup(const QString &name, const QStringList &extensions) const;
};

} // namespace quillmarsh
