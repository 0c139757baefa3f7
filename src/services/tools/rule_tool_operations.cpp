/*
 * Answers the tool requests that list, read, create, update, delete, toggle and reorder rules or
 * give their statistics. A request that changes rules does its checks first, waits for the
 * database write, and then goes through _afterRuleChange, which refreshes the watcher and the
 * timers and publishes the event. Only then is the answer built, in the envelope that carries the
 * request id made at the start. Rules are handled as copies, so an edit counts only once it is
 * saved.
 */
#include "core/user_context.h"
#include "data/services/database_service.h"
#include "platform/folder_exists.h"
#include "services/automation/monitor_service.h"
#include "services/automation/scheduler_service.h"
#include "services/tool_models/mcp_tool_exception.h"
#include "services/tools/condition_tree_input.h"
#include "services/tools/cron_forms.h"
#include "services/tools/tool_json_text.h"
#include "services/tools/tool_service.h"

namespace quillmarsh {

namespace {

using namespace tool_text;

const QString kEventMode = QStringLiteral("event");

// The file-event words select a real-time rule watching for that one kind of event.
std::optional<RuleTriggerType> fileEventTrigger(const QString &word) {
    // The words are compared with the enum names exactly. A word that matches none gives nullopt,
    // which tells the callers to take it as a trigger mode instead.
    for (const RuleTriggerType type :
         {RuleTriggerType::onCreated, RuleTriggerType::onModified, RuleTriggerType::onDeleted}) {
        if (word == enumName(type)) {
            return type;
        }
    }
    return std::nullopt;
}

// One flag serves all the folders: two folders with false give an array of two objects, each with
// its own path and includeSubfolders false. No folders give an empty array.
QString sourceDirsMeta(const QStringList &folders, bool includeSubfolders) {
    ToolJson meta = ToolJson::array();
    for (const QString &folder : folders) {
        meta.push_back(ToolJson{{"path", text(folder)}, {"includeSubfolders", includeSubfolders}});
    }
    return QString::fromStdString(meta.dump());
}

// An absent value stays absent, while a JSON null that is present becomes the text null.
std::optional<QString> jsonText(const std::optional<ToolJson> &value) {
    return value ? std::optional<QString>(QString::fromStdString(value->dump())) : std::nullopt;
}

// A file-event word is split in two: the mode becomes "event" and the word itself becomes the
// single trigger. With no word, or with plain "event", the new rule watches for created files.
void applyCreateTrigger(Rule &rule, const std::optional<QString> &word) {
    const QString mode = word.value_or(kEventMode);
    if (const std::optional<RuleTriggerType> event = fileEventTrigger(mode)) {
        rule.triggerMode = kEventMode;
        rule.triggers = {*event};
        return;
    }
    rule.triggerMode = mode;
    rule.triggers = {RuleTriggerType::onCreated};
}

// Create and update call this before anything else, so a schedule refused here stops the request
// before a rule is read or written.
void requireReadableSchedule(const std::optional<ToolJson> &scheduleConfig) {
    if (scheduleConfig) {
        cron_forms::requireReadAsWritten(*scheduleConfig);
    }
}

// Plain "event" changes the mode alone and keeps the stored triggers, so a rule that watches for
// modified files goes on doing so. A word that is neither "event" nor a file event puts the rule
// on the scheduled trigger.
void applyUpdateTrigger(Rule &rule, const QString &word) {
    if (const std::optional<RuleTriggerType> event = fileEventTrigger(word)) {
        rule.triggerMode = kEventMode;
        rule.triggers = {*event};
        return;
    }
    rule.triggerMode = word;
    if (word != kEventMode) {
        rule.triggers = {RuleTriggerType::scheduled};
    }
}

} // namespace

// Turns a lookup without a result into a 404, so the callers go on with a rule in hand. What they
// get is their own copy.
Rule ToolService::_requireRule(const QString &uuid, const QString &uid) {
    std::optional<Rule> rule = rules_.getRuleByUuid(uuid, uid);
    if (!rule) {
        throw McpToolException(404, QStringLiteral("Err_RuleNotFound"), QStringLiteral("Rule not found."));
    }
    // Without the move, returning the optional's content would copy the rule.
    return std::move(*rule);
}

// The flat leaves and the stored tree come from the same reading and have to be replaced together,
// or the two would describe different conditions. The reading comes first, so input that makes it
// throw leaves the rule's conditions as they were.
void ToolService::_applyConditions(Rule &rule, const ToolJson &conditions) {
    RuleConditions read = readRuleConditions(conditions);
    rule.conditions = std::move(read.leaves);
    rule.conditionsJson = QString::fromStdString(read.tree.dump());
    rule.conditionsFormatVersion = QStringLiteral("1");
}

// Keeps the order of the request.
QList<ActionItem> ToolService::_parseActionList(const ToolJson &actions) {
    QList<ActionItem> items;
    for (const ToolJson &action : actions) {
        items.append(_parseActionItem(action));
    }
    return items;
}

// The parameters are references held across a suspension, so a caller has to co_await the task in
// the expression that makes it, as the callers here do: temporaries such as the joined message
// then live until it ends. A stored task would outlive them.
QCoro::Task<void> ToolService::_afterRuleChange(const QString &toolId, const QString &eventName,
                                                const QString &message, const QString &requestId) {
    // Awaited, so the event goes out after the watcher has been refreshed. The scheduler's refresh
    // below is started but not awaited, so the event does not tell that the timers are already
    // renewed.
    co_await parts_.monitor.refreshMonitoring();
    // Timers follow the stored rules as the watcher does: a rule deleted, switched off or given
    // another schedule here keeps no timer of its old state.
    [[maybe_unused]] auto schedulerRefresh = parts_.scheduler.refresh();
    _publish(toolId, eventName, message, requestId);
}

QCoro::Task<ToolJson> ToolService::listRules(bool enabledOnly) {
    const QString requestId = _newUuid();
    const QString uid = UserContext::instance().uid();
    const QList<Rule> rules = enabledOnly ? rules_.getEnabledRules(uid) : rules_.getAllRules(uid);
    ToolJson list = ToolJson::array();
    for (const Rule &rule : rules) {
        list.push_back(_serializeRule(rule));
    }
    ToolJson data = ToolJson::object();
    data["rules"] = std::move(list);
    // Counts the rules in this answer: with enabledOnly set, the disabled ones are not in it.
    data["count"] = rules.size();
    data["enabled_only"] = enabledOnly;
    co_return _envelope(requestId, QStringLiteral("rules.list"), QStringLiteral("success"), std::nullopt,
                        std::move(data));
}

QCoro::Task<ToolJson> ToolService::getRule(QString uuid) {
    const QString requestId = _newUuid();
    const Rule rule = _requireRule(uuid, UserContext::instance().uid());
    co_return _envelope(requestId, QStringLiteral("rules.get"), QStringLiteral("success"), std::nullopt,
                        _serializeRuleDetail(rule));
}

QCoro::Task<ToolJson> ToolService::createRule(RuleCreateInput input, ToolGrants grants) {
    requireReadableSchedule(input.scheduleConfig);
    const QString requestId = _newUuid();
    Rule rule;
    rule.uuid = _newUuid();
    rule.uid = UserContext::instance().uid();
    rule.name = input.name;
    rule.sourceDirs = input.sourceDirs;
    rule.sourceDirsMeta = sourceDirsMeta(input.sourceDirs, input.includeSubfolders);
    rule.matchMode = RuleMatchMode::all;
    _applyConditions(rule, input.conditions);
    rule.actions = _parseActionList(input.actions);
    applyCreateTrigger(rule, input.triggerMode);
    rule.scheduleConfig = jsonText(input.scheduleConfig);
    rule.description = input.description.value_or(QString());
    rule.isEnabled = input.enabled;
    rule.priority = 0;
    // Judges the finished rule, so folders, actions, trigger and schedule must be filled in above.
    // It also has to come before the write, so that a refusal thrown here leaves nothing stored.
    _assertUnattendedRuleAllowed(rule, grants);

    // The lambda borrows the rule from the coroutine's frame. That holds because the write is
    // awaited, so the frame is still there when the lambda runs.
    co_await parts_.database.store().awaitedWrite([&] { rules_.saveRule(rule); });
    const QString toolId = QStringLiteral("rules.create");
    co_await _afterRuleChange(toolId, QStringLiteral("rules.created"), QStringLiteral("Rule created: ") + rule.name,
                              requestId);
    const QString message = QStringLiteral("Rule ") + quoted(rule.name) +
                            QStringLiteral(" created. Priority: ") + QString::number(rule.priority) +
                            QStringLiteral(", Enabled: ") +
                            (rule.isEnabled ? QStringLiteral("true") : QStringLiteral("false")) + u'.';
    co_return _envelope(requestId, toolId, QStringLiteral("created"), message, _serializeRuleDetail(rule));
}

// Starts from the stored rule and overwrites just the fields the request carries; an absent field
// keeps its stored value.
QCoro::Task<ToolJson> ToolService::updateRule(RuleUpdateInput input, ToolGrants grants) {
    requireReadableSchedule(input.scheduleConfig);
    const QString requestId = _newUuid();
    Rule rule = _requireRule(input.uuid, UserContext::instance().uid());
    if (input.name) {
        rule.name = *input.name;
    }
    if (input.sourceDirs) {
        rule.sourceDirs = *input.sourceDirs;
    }
    // The folder metadata is rebuilt when either input is present, because it holds both the paths
    // and the flag. The flag alone rewrites the entries of the stored folders; new folders without
    // a flag get true. With A and B stored, a request with just false gives both A and B false,
    // and one with just folder C gives C true.
    if (input.includeSubfolders || input.sourceDirs) {
        rule.sourceDirsMeta = sourceDirsMeta(rule.sourceDirs, input.includeSubfolders.value_or(true));
    }
    if (input.conditions) {
        _applyConditions(rule, *input.conditions);
    }
    if (input.actions) {
        rule.actions = _parseActionList(*input.actions);
    }
    if (input.triggerMode) {
        applyUpdateTrigger(rule, *input.triggerMode);
    }
    if (input.scheduleConfig) {
        rule.scheduleConfig = jsonText(input.scheduleConfig);
    }
    if (input.description) {
        rule.description = *input.description;
    }
    // Runs after the fields are applied, so it judges the rule as it would be stored. A request
    // that changes only the name or the description passes without it.
    if (input.actions || input.sourceDirs || input.triggerMode || input.scheduleConfig) {
        _assertUnattendedRuleAllowed(rule, grants);
    }

    co_await parts_.database.store().awaitedWrite([&] { rules_.saveRule(rule); });
    const QString toolId = QStringLiteral("rules.update");
    const QString eventName = QStringLiteral("rules.updated");
    const QString eventMessage = QStringLiteral("Rule updated: ") + rule.name;
    co_await _afterRuleChange(toolId, eventName, eventMessage, requestId);
    co_return _envelope(requestId, toolId, QStringLiteral("updated"),
                        QStringLiteral("Rule ") + quoted(rule.name) + QStringLiteral(" updated."),
                        _serializeRuleDetail(rule));
}

// The uuid is taken by value: the write and the answer read it after the coroutine may have been
// suspended, when a caller's string could be gone.
QCoro::Task<ToolJson> ToolService::deleteRule(QString uuid, ToolGrants grants) {
    // Confirmation comes first, so an unconfirmed request learns nothing about whether the rule
    // exists.
    _requireDeleteConfirm(grants);
    const QString requestId = _newUuid();
    const QString uid = UserContext::instance().uid();
    // Read before the delete, both for the 404 and because the event and the answer still need the
    // name afterwards.
    const Rule rule = _requireRule(uuid, uid);
    co_await parts_.database.store().awaitedWrite([&] { rules_.deleteRuleByUuid(uuid, uid); });
    const QString toolId = QStringLiteral("rules.delete");
    const QString eventName = QStringLiteral("rules.deleted");
    const QString eventMessage = QStringLiteral("Rule deleted: ") + rule.name;
    co_await _afterRuleChange(toolId, eventName, eventMessage, requestId);
    ToolJson data = ToolJson::object();
    data["uuid"] = text(uuid);
    data["name"] = text(rule.name);
    co_return _envelope(requestId, toolId, QStringLiteral("deleted"),
                        QStringLiteral("Rule ") + quoted(rule.name) + QStringLiteral(" deleted."),
                        std::move(data));
}

QCoro::Task<ToolJson> ToolService::toggleRule(bool enabled, QString uuid, ToolGrants grants) {
    const QString requestId = _newUuid();
    const QString toolId = QStringLiteral("rules.toggle");
    Rule rule = _requireRule(uuid, UserContext::instance().uid());
    // Only switching on is validated, so a rule whose folder has vanished can still be switched
    // off. A failure is an ordinary answer with the reason as its message, not an exception; it
    // returns before the save, so nothing is stored and no event goes out.
    if (enabled) {
        if (const std::optional<QString> reason = _validateRuleForToggle(rule)) {
            ToolJson data = ToolJson::object();
            data["uuid"] = text(rule.uuid);
            data["name"] = text(rule.name);
            data["enabled"] = false;
            co_return _envelope(requestId, toolId, QStringLiteral("validation_failed"), reason,
                                std::move(data));
        }
    }
    rule.priority = 0;
    rule.isEnabled = enabled;
    // Switching off needs no grant for unattended runs. The check sees the rule already marked as
    // enabled.
    if (enabled) {
        _assertUnattendedRuleAllowed(rule, grants);
    }
    co_await parts_.database.store().awaitedWrite([&] { rules_.saveRule(rule); });
    const QString message = QStringLiteral("Rule ") + quoted(rule.name) + u' ' + enabledWord(enabled) + u'.';
    const QString eventName = QStringLiteral("rules.toggled");
    co_await _afterRuleChange(toolId, eventName, message, requestId);
    co_return _envelope(requestId, toolId, QStringLiteral("success"), message, _serializeRule(rule));
}

QCoro::Task<ToolJson> ToolService::reorderRules(QStringList uuids) {
    const QString requestId = _newUuid();
    const QString uid = UserContext::instance().uid();
    co_await parts_.database.store().awaitedWrite([&] { rules_.updateRulesPriority(uuids, uid); });
    const QString toolId = QStringLiteral("rules.reorder");
    const QString eventName = QStringLiteral("rules.reordered");
    const QString eventMessage = QStringLiteral("Rules reordered.");
    co_await _afterRuleChange(toolId, eventName, eventMessage, requestId);
    ToolJson data = ToolJson::object();
    // The number of uuids the request listed.
    data["reordered_count"] = uuids.size();
    co_return _envelope(requestId, toolId, QStringLiteral("success"),
                        QStringLiteral("Rules reordered. %1 rules updated.").arg(uuids.size()),
                        std::move(data));
}

QCoro::Task<ToolJson> ToolService::getRuleStats(QString uuid) {
    const QString requestId = _newUuid();
    ToolJson data = ToolJson::object();
    data["rule_uuid"] = text(uuid);
    // Has to be a named value: items() refers to the object it is called on, so looping over a
    // temporary's items would leave it dangling. The rule itself is not looked up, so this method
    // raises no 404 of its own.
    const ToolJson stats = logs_.getStatsByRuleUuid(uuid, UserContext::instance().uid());
    for (const auto &[key, value] : stats.items()) {
        data[key] = value;
    }
    co_return _envelope(requestId, QStringLiteral("rules.stats"), QStringLiteral("success"), std::nullopt,
                        std::move(data));
}

// Gives the first reason found, not a list, and nullopt when the rule may be switched on. A rule
// with neither actions nor a name is told about the actions; the name comes up on the next try.
std::optional<QString> ToolService::_validateRuleForToggle(const Rule &rule) {
    if (rule.sourceDirs.isEmpty()) {
        return QStringLiteral("Source directory is required");
    }
    // Each folder has to exist: one missing among several is enough to refuse, and the reason
    // names it.
    for (const QString &folder : rule.sourceDirs) {
        if (!platform::folderExists(folder)) {
            return QStringLiteral("Source directory does not exist: ") + folder;
        }
    }
    if (rule.conditions.isEmpty()) {
        return QStringLiteral("At least one condition is required");
    }
    if (rule.actions.isEmpty()) {
        return QStringLiteral("At least one action is required");
    }
    for (const ActionItem &action : rule.actions) {
        const bool transfer = action.type == ActionType::moveFile || action.type == ActionType::copyFile;
        // An absent destination and an empty one count alike; the same goes for the rename
        // template below.
        if (transfer && action.destination.value_or(QString()).isEmpty()) {
            return QStringLiteral("Move/copy action requires a destination path");
        }
        if (action.type == ActionType::renameFile && action.renameTemplate.value_or(QString()).isEmpty()) {
            return QStringLiteral("Rename action requires a name template");
        }
    }
    if (rule.name.isEmpty()) {
        return QStringLiteral("Rule name is required");
    }
    return std::nullopt;
}

} // namespace quillmarsh
