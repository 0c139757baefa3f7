/*
 * Builds the view models lazily and publishes their holder to QML. Each getter creates its model
 * once, as a child of this object, and binds it to the models it follows, creating those first if
 * needed; asking for the dashboard therefore also makes the user and rule models. The theme
 * manager and sync service are process-wide instances and are only passed on.
 */
#include "presentation/root_objects.h"

#include "presentation/theme/theme_manager.h"
#include "presentation/view_models/dashboard_view_model.h"
#include "presentation/view_models/log_view_model.h"
#include "presentation/view_models/rule_view_model.h"
#include "presentation/view_models/user_view_model.h"
#include "services/cloud/watchdog_sync_service.h"

#include <QPointer>
#include <QQmlEngine>

namespace quillmarsh {

RootObjects::RootObjects(QObject *parent) : QObject(parent) {}

namespace {
// Becomes null by itself when the exposed object is destroyed, so no dangling pointer reaches an
// engine.
QPointer<RootObjects> exposedObjects;
}

void RootObjects::exposeToInterface() {
    // The static makes registration happen once per process; the callback reads exposedObjects
    // when an engine asks, so a later call can put another object in place.
    static const int registered = qmlRegisterSingletonType<RootObjects>(
        "Quillmarsh", 1, 0, "Root", [](QQmlEngine *, QJSEngine *) -> RootObjects * {
            // Without C++ ownership the engine would delete the singleton together with itself.
            QJSEngine::setObjectOwnership(exposedObjects.data(), QJSEngine::CppOwnership);
            return exposedObjects.data();
        });
    Q_UNUSED(registered);
    exposedObjects = this;
}

UserViewModel *RootObjects::userViewModel() {
    if (!user_) {
        user_ = new UserViewModel(this);
    }
    return user_;
}

RuleViewModel *RootObjects::ruleViewModel() {
    if (!rules_) {
        rules_ = new RuleViewModel(this);
        rules_->bindUserViewModel(userViewModel());
    }
    return rules_;
}

LogViewModel *RootObjects::logViewModel() {
    if (!logs_) {
        logs_ = new LogViewModel(this);
        logs_->bindUserViewModel(userViewModel());
    }
    return logs_;
}

DashboardViewModel *RootObjects::dashboardViewModel() {
    if (!dashboard_) {
        dashboard_ = new DashboardViewModel(this);
        dashboard_->bindUserViewModel(userViewModel());
        dashboard_->bindRuleViewModel(ruleViewModel());
    }
    return dashboard_;
}

QObject *RootObjects::userViewModelObject() {
    return userViewModel();
}

QObject *RootObjects::ruleViewModelObject() {
    return ruleViewModel();
}

QObject *RootObjects::logViewModelObject() {
    return logViewModel();
}

QObject *RootObjects::dashboardViewModelObject() {
    return dashboardViewModel();
}

QObject *RootObjects::themeManagerObject() {
    return &ThemeManager::instance();
}

QObject *RootObjects::watchdogSyncServiceObject() {
    return &WatchdogSyncService::instance();
}

} // namespace quillmarsh
