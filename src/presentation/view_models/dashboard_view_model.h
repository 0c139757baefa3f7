/*
 * Holds the home page's figures for one user id and exposes them to QML as read-only properties. A
 * load fills them from the two repositories, and the two bind functions decide whose changes
 * trigger further loads.
 */
#pragma once

#include "data/models/operation_log.h"
#include "data/repositories/log_repository.h"
#include "data/repositories/rule_repository.h"
#include "presentation/view_models/user_follower.h"

#include <QCoroTask>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcoroqmltask.h>

namespace quillmarsh {

class OperationLogListModel;
class RuleViewModel;
class UserViewModel;

// The counters and recent activity of the home page for the signed-in user. It reloads when
// the user changes and whenever the bound rule view model changes.
class DashboardViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString uid READ uid NOTIFY changed)
    Q_PROPERTY(qint64 totalCount READ totalCount NOTIFY changed)
    Q_PROPERTY(qint64 todayCount READ todayCount NOTIFY changed)
    Q_PROPERTY(qint64 successCount READ successCount NOTIFY changed)
    Q_PROPERTY(int activeRuleCount READ activeRuleCount NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(QObject *recentLogModel READ recentLogModel CONSTANT)
public:
    explicit DashboardViewModel(QObject *parent = nullptr);
    ~DashboardViewModel() override;

    const QString &uid() const { return uid_; }
    qint64 totalCount() const { return totalCount_; }
    qint64 todayCount() const { return todayCount_; }
    qint64 successCount() const { return successCount_; }
    int activeRuleCount() const { return activeRuleCount_; }
    // Refers to the member itself, so the next successful load changes what the caller sees.
    const QList<OperationLog> &recentLogs() const { return recentLogs_; }
    bool isLoading() const { return isLoading_; }
    QObject *recentLogModel() const;

    QCoro::Task<void> loadDashboard();
    void bindUserViewModel(UserViewModel *model);
    void bindRuleViewModel(RuleViewModel *model);
    // Cuts the link to the rule view model, while the user follower stays in place. The destructor
    // calls it too; a repeated call finds nothing left to cut.
    void dispose();

    Q_INVOKABLE QCoro::QmlTask loadDashboardQml();

Q_SIGNALS:
    void changed();

private:
    void onUserChanged(const QString &uid);
    void _onRulesChanged();

    QString uid_;
    qint64 totalCount_ = 0;
    qint64 todayCount_ = 0;
    qint64 successCount_ = 0;
    int activeRuleCount_ = 0;
    QList<OperationLog> recentLogs_;
    // True from the start, so the page counts as loading until a first load has ended.
    bool isLoading_ = true;
    LogRepository logRepository_;
    RuleRepository ruleRepository_;
    // A child of this object, which deletes it.
    OperationLogListModel *recentLogModel_ = nullptr;
    // Declared after the repositories and the list model, so its callback finds them constructed,
    // and it is destroyed before them.
    UserFollower user_;
    QPointer<RuleViewModel> ruleViewModel_;
    QMetaObject::Connection ruleListener_;
};

} // namespace quillmarsh
