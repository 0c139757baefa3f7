#pragma once

#include "data/models/rule.h"
#include "presentation/view_models/rule_completeness.h"
#include "presentation/view_models/tool_event_follower.h"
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
    // The folder watcher and the scheduler read the stored rules again; answers whether both did.
    QCoro::Task<bool> refreshAutomation();
    // After a load: whether the automation was last refreshed after loading this same list for
    // this same user, so that nothing it reads has changed since.
    bool automationFollows(const QString &uid, const QList<Rule> &loaded) const;
    void _onUserViewModelChanged(const QString &uid);
    void notify();
    void showRules(QList<Rule> rules);
    void fillRuleModel() const;
    std::optional<Rule> listedRule(const QString &uuid) const;

    QList<Rule> rules_;
    // The user and the loaded list the automation was last refreshed after.
    struct AutomatedList {
        QString uid;
        QList<Rule> rules;
    };
    std::optional<AutomatedList> automatedAfter_;
    bool isLoading_ = false;
    std::optional<QString> currentUid_;
    std::unique_ptr<RuleRepository> repository_;
    // The rows for QML, made at the first request and then kept up with every load.
    mutable std::unique_ptr<RecordListModel> ruleModel_;
    UserFollower user_;
    ToolEventFollower toolEvents_;
};

} // namespace quillmarsh
