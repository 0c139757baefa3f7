#pragma once

#include "data/models/rule.h"
#include "presentation/view_models/rule_completeness.h"
#include "presentation/view_models/user_follower.h"

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcoroqmltask.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace quillmarsh {

class RecordListModel;
class RuleRepository;
class UserViewModel;

// The answer of toggleRule: the wizard step that holds a missing part, or -1.
struct RuleToggleAnswer {
    bool ok = true;
    QString message;
    int step = noStep;
};

// The current user's automatic rules as the interface reads and changes them. Every stored
// change reloads the list and refreshes the folder watcher and the scheduler; the list follows
// the signed-in user and the tool layer's rule events. "changed" tells every state change.
class RuleViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QObject *ruleModel READ ruleModel CONSTANT)
public:
    explicit RuleViewModel(QObject *parent = nullptr);
    ~RuleViewModel() override;

    const QList<Rule> &rules() const { return rules_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString> &currentUid() const { return currentUid_; }
    QObject *ruleModel() const;

    QCoro::Task<bool> loadRules();
    QCoro::Task<void> saveRuleDirect(Rule rule);
    QCoro::Task<RuleCheck> addRuleWithCheck(Rule rule, bool isLoggedIn);
    RuleCheck checkRuleActions(const Rule &rule, bool isLoggedIn) const;
    QCoro::Task<void> deleteRule(QString uuid);
    QCoro::Task<RuleToggleAnswer> toggleRule(Rule rule, bool isLoggedIn);
    RuleCompleteness validateRuleCompleteness(const Rule &rule) const;
    QCoro::Task<void> reorderEnabledRules(QList<Rule> orderedEnabledRules);
    void setCurrentUid(const QString &uid);
    void bindUserViewModel(UserViewModel *model);
    void dispose();

    // For the pages, by uuid of a listed rule. toggleRule answers {ok, message, step}.
    Q_INVOKABLE QCoro::QmlTask toggleRuleQml(const QString &uuid, bool isLoggedIn);
    Q_INVOKABLE QCoro::QmlTask deleteRuleQml(const QString &uuid);
    Q_INVOKABLE QCoro::QmlTask reorderEnabledRulesQml(const QStringList &orderedUuids);

Q_SIGNALS:
    void changed();

private:
    RuleRepository &repository();
    QCoro::Task<void> finishChange();
    QCoro::Task<void> refreshAutomation();
    void _onUserViewModelChanged(const QString &uid);
    void notify();
    void showRules(QList<Rule> rules);
    std::optional<Rule> listedRule(const QString &uuid) const;

    QList<Rule> rules_;
    bool isLoading_ = false;
    std::optional<QString> currentUid_;
    std::unique_ptr<RuleRepository> repository_;
    RecordListModel *ruleModel_ = nullptr;
    UserFollower user_;
    std::optional<uint64_t> eventSubscription_;
};

} // namespace quillmarsh
