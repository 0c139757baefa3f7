/*
 * Reads the current user's rules into one list, offers it to QML as rows and writes changes back.
 * A save, creation, deletion or toggle goes through the store's awaited write and then
 * finishChange, which reloads the list and has the automation read the rules again; a reorder
 * shows its own result instead of reloading. The user id is taken from UserContext at the moment
 * of a call, so a user change has to set that context before loadRules starts.
 */
#include "presentation/view_models/rule_view_model.h"

#include "core/app_logger.h"
#include "core/detached_task.h"
#include "core/error_text.h"
#include "core/user_context.h"
#include "data/repositories/rule_repository.h"
#include "data/services/database_service.h"
#include "presentation/view_models/record_list_model.h"
#include "presentation/view_models/user_view_model.h"
#include "services/automation/monitor_service.h"
#include "services/automation/scheduler_service.h"

#include <QVariantMap>

namespace quillmarsh {

namespace {

const QString kModule = QStringLiteral("UserAction");

void logAction(const QString &message) {
    if (AppLogger *logger = AppLogger::instance()) {
        logger->info(kModule, message);
    }
}

// What the tool layer announces when it changed the rules.
const QStringList kRuleEvents = {QStringLiteral("rules.created"), QStringLiteral("rules.updated"),
                                 QStringLiteral("rules.deleted"), QStringLiteral("rules.toggled"),
                                 QStringLiteral("rules.reordered")};

// The six keys are the names that ruleModel hands to RecordListModel, so a new column has to be
// added in both places.
QVariantMap ruleRow(const Rule &rule) {
    return {{QStringLiteral("uuid"), rule.uuid},
            {QStringLiteral("name"), rule.name},
            {QStringLiteral("isEnabled"), rule.isEnabled},
            {QStringLiteral("isSystemRule"), rule.isSystemRule},
            {QStringLiteral("priority"), qlonglong(rule.priority)},
            {QStringLiteral("sourceDirs"), rule.sourceDirs}};
}

QVariantMap toggleAnswerMap(const RuleToggleAnswer &answer) {
    return {{QStringLiteral("ok"), answer.ok},
            {QStringLiteral("message"), answer.message},
            {QStringLiteral("step"), answer.step}};
}

} // namespace

// A tool event starts the same load as construction does. If that load finds the list and user of
// the last successful refresh, automationFollows keeps it from refreshing the folder watcher
// again.
RuleViewModel::RuleViewModel(QObject *parent)
    : QObject(parent), user_(this, [this](const QString &uid) { _onUserViewModelChanged(uid); }),
      toolEvents_(this, kRuleEvents, [this] { startDetached(kModule, loadRules()); }) {
    startDetached(kModule, loadRules());
}

RuleViewModel::~RuleViewModel() {
    dispose();
}

// No rows are built until the first request, and showRules skips the refill until then. The
// pointer is mutable so that this const getter can create the model; later loads refill the same
// object, which lets the property be CONSTANT.
QObject *RuleViewModel::ruleModel() const {
    if (!ruleModel_) {
        ruleModel_ = std::make_unique<RecordListModel>(
            QList<QByteArray>{"uuid", "name", "isEnabled", "isSystemRule", "priority", "sourceDirs"});
        fillRuleModel();
    }
    return ruleModel_.get();
}

void RuleViewModel::notify() {
    Q_EMIT changed();
}

void RuleViewModel::showRules(QList<Rule> rules) {
    rules_ = std::move(rules);
    if (ruleModel_) {
        fillRuleModel();
    }
}

void RuleViewModel::fillRuleModel() const {
    QList<QVariantMap> rows;
    rows.reserve(rules_.size());
    for (const Rule &rule : rules_) {
        rows.append(ruleRow(rule));
    }
    ruleModel_->resetRows(std::move(rows));
}

RuleRepository &RuleViewModel::repository() {
    if (!repository_) {
        repository_ = std::make_unique<RuleRepository>(DatabaseService::instance().store());
    }
    return *repository_;
}

// The read does not suspend, so isLoading_ is false again before the automation is awaited. The
// result tells whether the read worked, not whether the refresh did. After a failed read the
// earlier rules_ stay shown.
QCoro::Task<bool> RuleViewModel::loadRules() {
    isLoading_ = true;
    notify();
    bool loaded = false;
    const QString uid = UserContext::instance().uid();
    try {
        showRules(repository().getAllRules(uid));
        loaded = true;
    } catch (...) {
        if (AppLogger *logger = AppLogger::instance()) {
            logger->error(kModule, QStringLiteral("加载规则失败: ") + errorText(std::current_exception()));
        }
    }
    isLoading_ = false;
    notify();
    // A copy, because another load or a reorder may replace rules_ while the refresh below is
    // suspended; automatedAfter_ has to hold the list that this call read.
    const QList<Rule> loadedRules = rules_;
    if (loaded && automationFollows(uid, loadedRules)) {
        co_return true;
    }
    QCoro::Task<bool> refreshing = refreshAutomation();
    const bool refreshed = co_await refreshing;
    if (loaded && refreshed) {
        automatedAfter_ = AutomatedList{uid, loadedRules};
    } else {
        // Forgetting the list makes the next load refresh the automation even if it finds the same
        // rules.
        automatedAfter_.reset();
    }
    co_return loaded;
}

bool RuleViewModel::automationFollows(const QString &uid, const QList<Rule> &loaded) const {
    return automatedAfter_ && automatedAfter_->uid == uid && automatedAfter_->rules == loaded;
}

// The folder watcher is awaited, the scheduler only started: it rebuilds its timers by itself.
QCoro::Task<bool> RuleViewModel::refreshAutomation() {
    try {
        QCoro::Task<void> refreshing = MonitorService::instance().refreshMonitoring();
        co_await refreshing;
        startDetached(kModule, SchedulerService::instance().refresh());
        co_return true;
    } catch (...) {
        logDetachedTaskFailure(kModule, errorText(std::current_exception()));
    }
    co_return false;
}

// loadRules skips its refresh when the list equals the last one automated, so one follows here
// whatever the load found.
QCoro::Task<void> RuleViewModel::finishChange() {
    QCoro::Task<bool> loading = loadRules();
    co_await loading;
    QCoro::Task<bool> refreshing = refreshAutomation();
    co_await refreshing;
}

// The rule is taken by value because the write lambda refers to it across the co_await, so it has
// to live in the coroutine's frame. The current user's id replaces whatever uid the caller filled
// in.
QCoro::Task<void> RuleViewModel::saveRuleDirect(Rule rule) {
    logAction(QStringLiteral("用户保存规则: ") + rule.name + QStringLiteral(" (UUID: ") + rule.uuid + u')');
    rule.uid = UserContext::instance().uid();
    co_await DatabaseService::instance().store().awaitedWrite([&] { repository().saveRule(rule); });
    QCoro::Task<void> finishing = finishChange();
    co_await finishing;
}

QCoro::Task<RuleCheck> RuleViewModel::addRuleWithCheck(Rule rule, bool isLoggedIn) {
    logAction(QStringLiteral("用户创建规则: ") + rule.name);
    if (!isLoggedIn) {
        co_return RuleCheck{false, QStringLiteral("请先登录后再创建规则")};
    }
    rule.uid = UserContext::instance().uid();
    rule.priority = 0;
    co_await DatabaseService::instance().store().awaitedWrite([&] { repository().saveRule(rule); });
    QCoro::Task<void> finishing = finishChange();
    co_await finishing;
    logAction(QStringLiteral("规则创建成功: ") + rule.name);
    co_return RuleCheck{};
}

// A rule without actions passes even when nobody is signed in. toggleRule passes the word
// needLogin on unchanged as its message.
RuleCheck RuleViewModel::checkRuleActions(const Rule &rule, bool isLoggedIn) const {
    if (isLoggedIn || rule.actions.isEmpty()) {
        return {};
    }
    return {false, QStringLiteral("needLogin")};
}

QCoro::Task<void> RuleViewModel::deleteRule(QString uuid) {
    logAction(QStringLiteral("用户删除规则: UUID=") + uuid);
    const QString uid = UserContext::instance().uid();
    co_await DatabaseService::instance().store().awaitedWrite([&] { repository().deleteRuleByUuid(uuid, uid); });
    QCoro::Task<void> finishing = finishChange();
    co_await finishing;
}

// The checks run only when switching on, so a rule whose folder has gone can still be switched
// off. The first failure ends the call before anything is written: missing parts, then paths, then
// sign-in. Only a missing part names a wizard step; the other two answer noStep.
QCoro::Task<RuleToggleAnswer> RuleViewModel::toggleRule(Rule rule, bool isLoggedIn) {
    const bool enabling = !rule.isEnabled;
    if (enabling) {
        const RuleCompleteness completeness = validateRuleCompleteness(rule);
        if (!completeness.ok) {
            co_return RuleToggleAnswer{false, QStringLiteral("规则不完整：") + completeness.message,
                                       completeness.step};
        }
        const RuleCheck paths = validateRulePaths(rule);
        if (!paths.ok) {
            co_return RuleToggleAnswer{false, paths.message, noStep};
        }
        const RuleCheck login = checkRuleActions(rule, isLoggedIn);
        if (!login.ok) {
            co_return RuleToggleAnswer{false, login.message, noStep};
        }
    }
    rule.isEnabled = enabling;
    co_await DatabaseService::instance().store().awaitedWrite([&] { repository().saveRule(rule); });
    QCoro::Task<void> finishing = finishChange();
    co_await finishing;
    co_return RuleToggleAnswer{};
}

RuleCompleteness RuleViewModel::validateRuleCompleteness(const Rule &rule) const {
    return quillmarsh::validateRuleCompleteness(rule);
}

// The disabled rules follow the given ones in their present order, and each position becomes the
// priority. With rules_ holding A, B (disabled) and C, a call with C, A gives C, A, B with the
// priorities 0, 1, 2.
QCoro::Task<void> RuleViewModel::reorderEnabledRules(QList<Rule> orderedEnabledRules) {
    QList<Rule> reordered = std::move(orderedEnabledRules);
    for (const Rule &rule : std::as_const(rules_)) {
        if (!rule.isEnabled) {
            reordered.append(rule);
        }
    }
    for (qsizetype i = 0; i < reordered.size(); ++i) {
        reordered[i].priority = i;
    }
    co_await DatabaseService::instance().store().awaitedWrite([&] { repository().saveAllRules(reordered); });
    // The list is moved away only after the write, whose lambda refers to it.
    showRules(std::move(reordered));
    notify();
    QCoro::Task<bool> refreshing = refreshAutomation();
    co_await refreshing;
}

void RuleViewModel::setCurrentUid(const QString &uid) {
    currentUid_ = uid;
    // The context has to be set first: loadRules takes the uid from it, not from currentUid_.
    UserContext::instance().setCurrentUid(uid);
    startDetached(kModule, loadRules());
}

void RuleViewModel::bindUserViewModel(UserViewModel *model) {
    user_.bind(model);
}

void RuleViewModel::_onUserViewModelChanged(const QString &uid) {
    // currentUid_ starts empty, and an empty optional differs from any text, so the first call
    // loads even for the guest id. Later changes of the user model that keep the id are ignored.
    if (uid != currentUid_) {
        setCurrentUid(uid);
    }
}

void RuleViewModel::dispose() {
    toolEvents_.stop();
    user_.unbind();
}

std::optional<Rule> RuleViewModel::listedRule(const QString &uuid) const {
    for (const Rule &rule : rules_) {
        if (rule.uuid == uuid) {
            return rule;
        }
    }
    return std::nullopt;
}

QCoro::QmlTask RuleViewModel::toggleRuleQml(const QString &uuid, bool isLoggedIn) {
    const std::optional<Rule> rule = listedRule(uuid);
    if (!rule) {
        // A uuid that is not listed answers an empty map, without the key ok.
        return QCoro::QmlTask([]() -> QCoro::Task<QVariantMap> { co_return QVariantMap{}; }());
    }
    // The lambda takes its values as parameters, which are copied into the coroutine's frame.
    // Captures would go with the temporary lambda and be gone when the coroutine resumes.
    return [](RuleViewModel *model, Rule listed, bool loggedIn) -> QCoro::Task<QVariantMap> {
        QCoro::Task<RuleToggleAnswer> toggling = model->toggleRule(std::move(listed), loggedIn);
        const RuleToggleAnswer answer = co_await toggling;
        co_return toggleAnswerMap(answer);
    }(this, *rule, isLoggedIn);
}

QCoro::QmlTask RuleViewModel::deleteRuleQml(const QString &uuid) {
    return deleteRule(uuid);
}

QCoro::QmlTask RuleViewModel::reorderEnabledRulesQml(const QStringList &orderedUuids) {
    QList<Rule> ordered;
    for (const QString &uuid : orderedUuids) {
        // An unknown uuid is skipped and takes up no priority number.
        if (const std::optional<Rule> rule = listedRule(uuid)) {
            ordered.append(*rule);
        }
    }
    return reorderEnabledRules(std::move(ordered));
}

} // namespace quillmarsh
