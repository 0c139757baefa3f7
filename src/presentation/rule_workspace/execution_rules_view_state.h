#pragma once

#include "data/models/rule.h"
#include "presentation/rule_workspace/record_list_state.h"

#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <QString>

#include <optional>

namespace quillmarsh {

class RuleViewModel;
class UserViewModel;

// The automatic rules list of the workspace: the rule view model's rules without system rules,
// enabled ones first (in priority order, reorderable by dragging the handle) and disabled ones
// after. Every change goes through the rule view model; rows show only what it last loaded.
// Edit, edit-at-step and copy ask the page for the rule wizard (openWizardRequested).
class ExecutionRulesViewState : public RecordListState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *ruleViewModel READ ruleViewModelObject WRITE setRuleViewModelObject NOTIFY sourcesChanged)
    Q_PROPERTY(QObject *userViewModel READ userViewModelObject WRITE setUserViewModelObject NOTIFY sourcesChanged)
    // The view model's whole list is empty (system rules included).
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY rowsRead)
    Q_PROPERTY(int enabledCount READ enabledCount NOTIFY rowsRead)
    Q_PROPERTY(int disabledCount READ disabledCount NOTIFY rowsRead)
    Q_PROPERTY(QString pushingUuid READ pushingUuid NOTIFY busyItemChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY runningChanged)
public:
    enum Role {
        UuidRole = Qt::UserRole + 1,
        NameRole,
        DescriptionRole,
        IsEnabledRole,
        PositionRole,
        SectionRole,
        StatusValidRole,
        StatusGlyphRole,
        StatusTipRole,
        SummaryRole,
        IsPushingRole
    };

    explicit ExecutionRulesViewState(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setRuleViewModel(RuleViewModel *model);
    void setUserViewModel(UserViewModel *model);
    // The rule view model's loading.
    bool isLoading() const override;
    bool isEmpty() const;
    int enabledCount() const { return enabledCount_; }
    int disabledCount() const { return static_cast<int>(rows().size()) - enabledCount_; }
    QString pushingUuid() const { return busyItem().value_or(QString()); }
    bool isRunning() const { return isRunning_; }

    // What the row controls start; each ends in the view model's reload.
    QCoro::Task<void> reorder(int oldPosition, int newGap);
    QCoro::Task<void> toggle(QString uuid);
    QCoro::Task<void> confirmAndDelete(QString uuid);
    QCoro::Task<void> pushToCloud(QString uuid);
    // Run now on every file already in the rule's folders.
    QCoro::Task<void> runNow(QString uuid);

    Q_INVOKABLE void moveEnabledRule(int oldPosition, int newGap);
    Q_INVOKABLE void toggleRule(const QString &uuid);
    Q_INVOKABLE void deleteRule(const QString &uuid);
    Q_INVOKABLE void pushRule(const QString &uuid);
    Q_INVOKABLE void executeRule(const QString &uuid);
    Q_INVOKABLE void editRule(const QString &uuid, int step = 0);
    Q_INVOKABLE void copyRule(const QString &uuid);

Q_SIGNALS:
    void sourcesChanged();
    void rowsRead();
    void runningChanged();
    // The page opens the rule wizard on this listed rule at the step, as a copy when isCopy.
    void openWizardRequested(const QString &uuid, int step, bool isCopy);

private:
    QObject *ruleViewModelObject() const;
    void setRuleViewModelObject(QObject *model);
    QObject *userViewModelObject() const;
    void setUserViewModelObject(QObject *model);
    void readRows();
    // A change of the rule view model: the rows are built again only when its list is another.
    void followRules();
    QCoro::Task<void> runChecked(Rule rule);
    QVariantMap cyclicRiskQuestion(const QString &folder, const QString &destination) const;
    QVariantMap executionQuestion(const Rule &rule) const;

    QPointer<RuleViewModel> rules_;
    QPointer<UserViewModel> user_;
    QMetaObject::Connection rulesConnection_;
    // What a row shows beside its rule, worked out once per reading of the list.
    struct RowFacts {
        bool valid = false;
        QString summary;
    };

    // The view model's list the rows were last built from (shared, not copied).
    QList<Rule> readFrom_;
    QList<RowFacts> facts_;
    int enabledCount_ = 0;
    bool isRunning_ = false;
};

} // namespace quillmarsh
