#pragma once

#include <QObject>

namespace quillmarsh {

class DashboardViewModel;
class LogViewModel;
class RuleViewModel;
class UserViewModel;

// The observable objects the interface root gives its pages, each made on first use and kept
// for the life of the interface. The rule, run log and dashboard models follow the user view
// model (and the dashboard the rule view model) from the moment they are made.
class RootObjects : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *userViewModel READ userViewModelObject CONSTANT)
    Q_PROPERTY(QObject *ruleViewModel READ ruleViewModelObject CONSTANT)
    Q_PROPERTY(QObject *logViewModel READ logViewModelObject CONSTANT)
    Q_PROPERTY(QObject *dashboardViewModel READ dashboardViewModelObject CONSTANT)
    // The process-wide instances, never re-bound.
    Q_PROPERTY(QObject *themeManager READ themeManagerObject CONSTANT)
    Q_PROPERTY(QObject *watchdogSyncService READ watchdogSyncServiceObject CONSTANT)
public:
    explicit RootObjects(QObject *parent = nullptr);

    UserViewModel *userViewModel();
    RuleViewModel *ruleViewModel();
    LogViewModel *logViewModel();
    DashboardViewModel *dashboardViewModel();

    // Makes these objects the QML singleton Root of every engine that first asks for it from now on.
    void exposeToInterface();

private:
    QObject *userViewModelObject();
    QObject *ruleViewModelObject();
    QObject *logViewModelObject();
    QObject *dashboardViewModelObject();
    static QObject *themeManagerObject();
    static QObject *watchdogSyncServiceObject();

    UserViewModel *user_ = nullptr;
    RuleViewModel *rules_ = nullptr;
    LogViewModel *logs_ = nullptr;
    DashboardViewModel *dashboard_ = nullptr;
};

} // namespace quillmarsh
