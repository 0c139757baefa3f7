#pragma once

#include "data/models/rule.h"
#include "presentation/rule_workspace/record_list_state.h"
#include "presentation/view_models/tool_event_follower.h"
#include "presentation/view_models/user_follower.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quillmarsh {

class UserViewModel;

// A protection rule's values as the wizard takes them ("target", "nature", "type", "desc",
// "isEnabled").
QVariantMap watchdogWizardValues(const Rule &rule);

// Tab 5: the protection rules of the system (read-only) and of the viewing user, system levels
// first and newest first within a level. User rows switch, copy, edit, delete and upload one at a
// time; the wizard's result map is stored here. Every stored change (save, delete, upload, switching
// a rule on) makes the protection check read the rules again at its next use and voids its answers
// given before; switching a rule off does not. The list reloads on every change of the protection
// rules that the tool layer (the command line, agents) announces.
class WatchdogViewState : public RecordListState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *userViewModel READ userViewModelObject WRITE setUserViewModelObject NOTIFY sourcesChanged)
    Q_PROPERTY(QString uploadingUuid READ uploadingUuid NOTIFY busyItemChanged)
    Q_PROPERTY(QString ownerId READ ownerId NOTIFY loadingChanged)
    // The page's request for the wizard of a new rule; the list answers it once the frame under
    // way has been drawn (frameDrawn).
    Q_PROPERTY(bool addRequested READ addRequested WRITE setAddRequested NOTIFY addRequestChanged)
    Q_PROPERTY(bool isWaitingForFrame READ isWaitingForFrame NOTIFY addRequestChanged)
public:
    enum Role {
        UuidRole = Qt::UserRole + 1,
        IsWhitelistRole,
        IsDirRole,
        TargetRole,
        DescriptionRole,
        IsEnabledRole,
        IsReadOnlyRole,
        StatusValidRole,
        StatusTipRole,
        IsUploadingRole
    };

    explicit WatchdogViewState(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Follows the account: every change of it sets the owner again and reloads the list.
    void setUserViewModel(UserViewModel *model);
    QString ownerId() const { return ownerId_; }
    QString uploadingUuid() const { return busyItem().value_or(QString()); }

    Q_INVOKABLE void loadRules() { reload(); }
    // Stores the wizard's result map into the listed user rule, or into a new user rule when
    // uuid is none; then the protection check forgets its rules and the list reloads.
    QCoro::Task<void> addOrUpdateItem(std::optional<QString> uuid, QVariantMap result);
    QCoro::Task<void> setEnabled(QString uuid, bool enabled);
    QCoro::Task<void> confirmAndDelete(QString uuid);
    QCoro::Task<void> upload(QString uuid);

    // The same for the page and the rows. An empty uuid saves a new rule.
    Q_INVOKABLE void saveWizardResult(const QString &uuid, const QVariantMap &result);
    Q_INVOKABLE void switchRule(const QString &uuid, bool enabled);
    Q_INVOKABLE void deleteRule(const QString &uuid);
    Q_INVOKABLE void uploadRule(const QString &uuid);
    Q_INVOKABLE void editRule(const QString &uuid);
    Q_INVOKABLE void copyRule(const QString &uuid);
    // The listed rule's values for the wizard ("target", "nature", "type", "desc", "isEnabled").
    Q_INVOKABLE QVariantMap wizardValues(const QString &uuid) const;

    bool addRequested() const { return addRequested_; }
    // Off to on: the list waits for the frame under way before it asks for the wizard.
    void setAddRequested(bool requested);
    bool isWaitingForFrame() const { return waitingForFrame_; }
    // A frame was drawn: a waiting request opens the wizard of a new rule, then is handed back.
    Q_INVOKABLE void frameDrawn();
    // Calls frameDrawn once the window (a QQuickWindow) has drawn its next frame.
    Q_INVOKABLE void answerAfterNextFrame(QObject *window);

Q_SIGNALS:
    void sourcesChanged();
    // The page opens the protection wizard on the listed rule: to edit it, or to store a copy.
    void openWizardRequested(const QString &uuid, bool isCopy);
    void addRequestChanged();
    // The request was answered: the page clears its flag.
    void addRequestHandled();

private:
    QObject *userViewModelObject() const;
    void setUserViewModelObject(QObject *model);
    void onUserChanged(const QString &uid);
    std::optional<Rule> listedUserRule(const QString &uuid) const;
    QList<Rule> storedRows() override;
    // A change of the stored rules; the protection check reads them again when it was stored.
    QCoro::Task<void> changeRules(std::function<void()> change);

    UserFollower user_;
    ToolEventFollower toolEvents_;
    QString ownerId_ = QStringLiteral("guest");
    bool addRequested_ = false;
    bool waitingForFrame_ = false;
};

} // namespace quillmarsh
