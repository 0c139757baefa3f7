#pragma once

#include "data/models/rule.h"
#include "presentation/rule_workspace/record_list_state.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <nlohmann/json.hpp>

#include <optional>

namespace quillmarsh {

class LibraryRepository;
class UserViewModel;

// A list of the user's condition or action templates: each row with its validity, upload of one
// template at a time, edit (asks the page for the template wizard), copy and delete. What it
// shows is always read again from the store after a change.
class TemplateLibraryViewState : public RecordListState {
    Q_OBJECT
    Q_PROPERTY(QObject *userViewModel READ userViewModelObject WRITE setUserViewModelObject NOTIFY sourcesChanged)
    Q_PROPERTY(QString uploadingUuid READ uploadingUuid NOTIFY busyItemChanged)
    Q_PROPERTY(QString ownerId READ ownerId NOTIFY loadingChanged)
public:
    enum Role { UuidRole = Qt::UserRole + 1, NameRole, DescriptionRole, StatusValidRole, StatusTipRole, IsUploadingRole };

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setUserViewModel(UserViewModel *model);
    QString ownerId() const { return ownerId_; }
    QString uploadingUuid() const { return busyItem().value_or(QString()); }

    // After the list's first frame: the owner becomes the signed-in user's id (or "guest"), then
    // the list loads.
    Q_INVOKABLE void start();
    // Reads the owner's templates again (also asked by the page after a wizard stored one).
    Q_INVOKABLE void loadTemplates() { reload(); }
    Q_INVOKABLE void uploadTemplate(const QString &uuid);
    Q_INVOKABLE void editTemplate(const QString &uuid);
    Q_INVOKABLE void copyTemplate(const QString &uuid);
    Q_INVOKABLE void deleteTemplate(const QString &uuid);
    // The page's save handler of a template wizard (a TemplateWizardDrawerState): stores the
    // record the wizard's save built and reads the list again, then says wizardRecordStored; a
    // failed store says nothing (the error bar shows it and the wizard stays open).
    Q_INVOKABLE void storeWizardRecord(QObject *wizard);

    QCoro::Task<void> upload(QString uuid);
    virtual QCoro::Task<void> copy(QString uuid) = 0;
    virtual QCoro::Task<void> remove(QString uuid) = 0;

Q_SIGNALS:
    void sourcesChanged();
    // The page opens the template wizard with this template.
    void editRequested(const QString &uuid);
    // A wizard's record is stored: the page closes the wizard.
    void wizardRecordStored();

protected:
    explicit TemplateLibraryViewState(QObject *parent = nullptr);

    // The store's operations of this kind, and what the list is told about an upload.
    virtual QList<Rule> fetch(LibraryRepository &library, const QString &owner) = 0;
    virtual void put(LibraryRepository &library, Rule &rule) = 0;
    virtual nlohmann::ordered_json payloadOf(const Rule &rule) const = 0;
    virtual QString dataType() const = 0;
    virtual bool isValid(const Rule &rule) const = 0;
    virtual QString uploadedKey() const = 0;
    virtual QString uploadErrorKey() const = 0;
    QList<Rule> storedRows() override;
    // Runs a change of the store on the library, then reads the list again; false when it failed.
    QCoro::Task<bool> changeLibrary(std::function<void(LibraryRepository &)> change);
    // A new template of the list's owner named as a copy of the source.
    Rule copyOf(const Rule &source) const;

private:
    QCoro::Task<void> storeRecord(Rule record);
    QObject *userViewModelObject() const;
    void setUserViewModelObject(QObject *model);

    QPointer<UserViewModel> user_;
    QString ownerId_ = QStringLiteral("guest");
};

// Tab 1: the condition templates; deleting asks first, a copy is reported.
class ConditionLibraryViewState : public TemplateLibraryViewState {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit ConditionLibraryViewState(QObject *parent = nullptr) : TemplateLibraryViewState(parent) {}
    QCoro::Task<void> copy(QString uuid) override;
    QCoro::Task<void> remove(QString uuid) override;

protected:
    QList<Rule> fetch(LibraryRepository &library, const QString &owner) override;
    void put(LibraryRepository &library, Rule &rule) override;
    nlohmann::ordered_json payloadOf(const Rule &rule) const override;
    QString dataType() const override;
    bool isValid(const Rule &rule) const override;
    QString uploadedKey() const override { return QStringLiteral("condUploaded"); }
    QString uploadErrorKey() const override { return QStringLiteral("condUploadError"); }
};

// Tab 2: the action templates; deleting takes effect at once, a copy is silent.
class ActionLibraryViewState : public TemplateLibraryViewState {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit ActionLibraryViewState(QObject *parent = nullptr) : TemplateLibraryViewState(parent) {}
    QCoro::Task<void> copy(QString uuid) override;
    QCoro::Task<void> remove(QString uuid) override;

protected:
    QList<Rule> fetch(LibraryRepository &library, const QString &owner) override;
    void put(LibraryRepository &library, Rule &rule) override;
    nlohmann::ordered_json payloadOf(const Rule &rule) const override;
    QString dataType() const override;
    bool isValid(const Rule &rule) const override;
    QString uploadedKey() const override { return QStringLiteral("actionUploaded"); }
    QString uploadErrorKey() const override { return QStringLiteral("actionUploadError"); }
};

} // namespace quillmarsh
