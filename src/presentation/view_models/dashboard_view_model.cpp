/*
 * Reads a user's log counts, recent records and rules in one pass and publishes them to the home
 * page through the changed signal. A load starts from a direct call, from a new user id reported
 * by the followed user model, or from a change of the bound rule view model. The last two go
 * through startDetached, so the code that triggers them doesn't await the result.
 */
#include "presentation/view_models/dashboard_view_model.h"

#include "core/app_logger.h"
#include "core/detached_task.h"
#include "core/error_text.h"
#include "core/user_context.h"
#include "data/services/database_service.h"
#include "presentation/view_models/operation_log_list_model.h"
#include "presentation/view_models/rule_view_model.h"

#include <algorithm>

namespace quillmarsh {

namespace {

const QString kModule = QStringLiteral("DashboardViewModel");

// Disabled, system and deleted rules stay out of the figure: of five rules with one disabled and
// one system rule, three count.
bool isActiveUserRule(const Rule &rule) {
    return rule.isEnabled && !rule.isSystemRule && !rule.isDeleted;
}

} // namespace

// uid_ starts as the guest id, so a first report of that same id starts no load.
DashboardViewModel::DashboardViewModel(QObject *parent)
    : QObject(parent), uid_(UserContext::kGuest), logRepository_(DatabaseService::instance().store()),
      ruleRepository_(DatabaseService::instance().store()),
      recentLogModel_(new OperationLogListModel(this)),
      user_(this, [this](const QString &uid) { onUserChanged(uid); }) {}

DashboardViewModel::~DashboardViewModel() {
    dispose();
}

QObject *DashboardViewModel::recentLogModel() const {
    return recentLogModel_;
}

QCoro::Task<void> DashboardViewModel::loadDashboard() {
    isLoading_ = true;
    Q_EMIT changed();
    try {
        // All five reads first: a failing one leaves every figure as it was.
        const int64_t total = logRepository_.getTotalLogCount(uid_);
        const int64_t today = logRepository_.getTodayLogCount(uid_);
        const int64_t succeeded = logRepository_.getSuccessCount(uid_);
        QList<OperationLog> recent = logRepository_.getRecentLogs(uid_);
        const QList<Rule> rules = ruleRepository_.getAllRules(uid_);
        totalCount_ = total;
        todayCount_ = today;
        successCount_ = succeeded;
        activeRuleCount_ = int(std::count_if(rules.begin(), rules.end(), isActiveUserRule));
        recentLogs_ = std::move(recent);
        recentLogModel_->replaceLogs(recentLogs_);
    } catch (...) {
        // The failure stops here, so the lines below still clear isLoading_ and announce it.
        AppLogger::debug(kModule, QStringLiteral("加载首页数据失败: ") + errorText(std::current_exception()));
    }
    isLoading_ = false;
    Q_EMIT changed();
    co_return;
}

void DashboardViewModel::bindUserViewModel(UserViewModel *model) {
    user_.bind(model);
}

void DashboardViewModel::onUserChanged(const QString &uid) {
    if (uid != uid_) {
        uid_ = uid;
        startDetached(kModule, loadDashboard());
    }
}

void DashboardViewModel::bindRuleViewModel(RuleViewModel *model) {
    // Without this the earlier model would go on triggering loads, and binding the same model
    // twice would load twice per change. A null model leaves the dashboard unbound.
    QObject::disconnect(ruleListener_);
    ruleViewModel_ = model;
    if (model) {
        ruleListener_ = connect(model, &RuleViewModel::changed, this, &DashboardViewModel::_onRulesChanged);
    }
}

void DashboardViewModel::_onRulesChanged() {
    startDetached(kModule, loadDashboard());
}

void DashboardViewModel::dispose() {
    QObject::disconnect(ruleListener_);
    ruleViewModel_ = nullptr;
}

QCoro::QmlTask DashboardViewModel::loadDashboardQml() {
    return loadDashboard();
}

} // namespace quillmarsh
