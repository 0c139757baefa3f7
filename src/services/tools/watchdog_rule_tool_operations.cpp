/*
 * Lists, reads, creates, changes, deletes and switches the current user's protection rules. A
 * change passes its refusals first (a missing rule, a level other than user, a missing confirm),
 * then writes to the store, then drops the watchdog's cache and publishes the event, and only then
 * answers. That order matters: a refused request leaves nothing behind, and the cache is dropped
 * when the new state is already stored. Each operation works on its own copy of the rule, which
 * reaches the store only through the awaited write.
 */
#include "core/user_context.h"
#include "data/repositories/library_repository.h"
#include "data/services/database_service.h"
#include "services/tools/library_item_lookup.h"
#include "services/tools/tool_json_text.h"
#include "services/tools/tool_service.h"
#include "services/protection/watchdog_service.h"

namespace quillmarsh {

namespace {

using tool_text::quoted;

// Any word other than exactly "file" means a directory; the comparison is case-sensitive, so
// "File" gives dir too.
WatchdogType typeOfWord(const QString &word) {
    return word == QStringLiteral("file") ? WatchdogType::file : WatchdogType::dir;
}

// Blacklist is the fallback, so an unknown word yields a rule of the blocking kind and not an
// exemption.
WatchdogNature natureOfWord(const QString &word) {
    return word == QStringLiteral("whitelist") ? WatchdogNature::whitelist : WatchdogNature::blacklist;
}

QString targetOf(const Rule &rule) {
    return rule.target.value_or(QString());
}

// Whether the update changes what the rule guards: its target, type or nature.
bool changesGuard(const Rule &rule, const WatchdogRuleUpdate &update) {
    // An absent field never counts, nor does one that repeats the stored value. Type and nature
    // are compared after parsing, so the type "folder" sent for a dir rule is no change, while
    // "file" is.
    return (update.target && *update.target != targetOf(rule)) ||
           (update.type && typeOfWord(*update.type) != rule.watchdogType) ||
           (update.nature && natureOfWord(*update.nature) != rule.watchdogNature);
}

void requireConfirm(const ToolGrants &grants, const QString &message) {
    if (!grants.confirm) {
        throw McpToolException(403, QStringLiteral("CONFIRM_REQUIRED"), message);
    }
}

} // namespace

// Searches only the rules read for this uid, so a uuid outside that list is refused like an
// unknown one. The result is a copy: editing it changes nothing until it is saved.
Rule ToolService::_requireWatchdogRule(const QString &uuid, const QString &uid) {
    return requireLibraryItem(library_.getWatchdogRules(uid), uuid,
                              QStringLiteral("Err_WatchdogRuleNotFound"),
                              QStringLiteral("Watchdog rule not found."));
}

// The verb completes the refusal's sentence: "toggled" gives "Only user-level watchdog rules can
// be toggled." Reading a rule does not pass through here, so rules of other levels can still be
// listed and fetched.
void ToolService::_requireUserLevel(const Rule &rule, const QString &verb) {
    if (rule.watchdogLevel != WatchdogLevel::user) {
        throw McpToolException(403, QStringLiteral("Err_WatchdogRuleReadOnly"),
                               QStringLiteral("Only user-level watchdog rules can be ") + verb + u'.');
    }
}

void ToolService::_requireChangeConfirm(const ToolGrants &grants) {
    requireConfirm(grants, QStringLiteral("Changing a protection rule requires --confirm"));
}

void ToolService::_requireWhitelistConfirm(const ToolGrants &grants) {
    requireConfirm(grants, QStringLiteral("Enabling a whitelist rule requires --confirm"));
}

void ToolService::_announceWatchdogChange(const QString &toolId, const QString &eventName,
                                          const QString &message, const QString &requestId) {
    // The protection check reads the changed rules at its next load; before the change is
    // answered, no batched move judged under the old ones is renamed any more.
    parts_.watchdog.invalidateCache();
    _publish(toolId, eventName, message, requestId);
}

QCoro::Task<ToolJson> ToolService::listWatchdogRules() {
    const QString requestId = _newUuid();
    const QList<Rule> rules = library_.getWatchdogRules(UserContext::instance().uid());
    // Made an array up front so that a user without rules gets an empty list with count 0, not
    // null.
    ToolJson list = ToolJson::array();
    for (const Rule &rule : rules) {
        list.push_back(_serializeWatchdogRuleDetail(rule));
    }
    ToolJson data = ToolJson::object();
    data["rules"] = std::move(list);
    data["count"] = rules.size();
    co_return _envelope(requestId, QStringLiteral("watchdog.rules.list"), QStringLiteral("success"),
                        std::nullopt, std::move(data));
}

QCoro::Task<ToolJson> ToolService::getWatchdogRule(QString uuid) {
    const QString requestId = _newUuid();
    const Rule rule = _requireWatchdogRule(uuid, UserContext::instance().uid());
    co_return _envelope(requestId, QStringLiteral("watchdog.rules.get"), QStringLiteral("success"),
                        std::nullopt, _serializeWatchdogRuleDetail(rule));
}

QCoro::Task<ToolJson> ToolService::createWatchdogRule(WatchdogRuleCreateInput input, ToolGrants grants) {
    // Asked of the parsed nature, the same value that is stored below, so the check and the saved
    // rule cannot disagree. A whitelist rule created switched off passes here and meets the
    // confirm when it is toggled on.
    if (input.enabled && natureOfWord(input.nature) == WatchdogNature::whitelist) {
        _requireWhitelistConfirm(grants);
    }
    const QString requestId = _newUuid();
    Rule rule;
    rule.kind = RuleKind::watchdog;
    rule.uuid = _newUuid();
    rule.uid = UserContext::instance().uid();
    rule.watchdogLevel = WatchdogLevel::user;
    rule.target = input.target;
    rule.watchdogType = typeOfWord(input.type);
    rule.watchdogNature = natureOfWord(input.nature);
    rule.isEnabled = input.enabled;
    rule.description = input.description.value_or(QString());
    // The description must be set before this line, which dereferences it. With none given, nature
    // "blacklist" and target "/srv/data" make the name "blacklist: /srv/data"; the nature is the
    // request's own word, not the parsed value.
    rule.name =
        rule.description->isEmpty() ? input.nature + QStringLiteral(": ") + input.target : *rule.description;
    // The lambda holds the rule by reference; this works because the coroutine's frame keeps the
    // rule alive until the awaited write is over.
    co_await parts_.database.store().awaitedWrite([&] { library_.saveWatchdogRule(rule); });
    const QString toolId = QStringLiteral("watchdog.rules.create");
    _announceWatchdogChange(toolId, QStringLiteral("watchdog.rules.created"),
                            QStringLiteral("Watchdog rule created: ") + input.target, requestId);
    co_return _envelope(requestId, toolId, QStringLiteral("created"),
                        QStringLiteral("Watchdog rule created for ") + quoted(input.target) + u'.',
                        _serializeWatchdogRuleDetail(rule));
}

QCoro::Task<ToolJson> ToolService::updateWatchdogRule(WatchdogRuleUpdate update, ToolGrants grants) {
    const QString requestId = _newUuid();
    Rule rule = _requireWatchdogRule(update.uuid, UserContext::instance().uid());
    _requireUserLevel(rule, QStringLiteral("modified"));
    // Has to precede the assignments below: once the fields are copied over, the comparison would
    // find no difference and the confirm would never be asked. An update of the description alone
    // needs no confirm.
    if (changesGuard(rule, update)) {
        _requireChangeConfirm(grants);
    }
    if (update.target) {
        rule.target = *update.target;
    }
    if (update.type) {
        rule.watchdogType = typeOfWord(*update.type);
    }
    if (update.nature) {
        rule.watchdogNature = natureOfWord(*update.nature);
    }
    // As with the other fields, absent keeps the stored value, while a given empty text replaces
    // it. The rule's name is not rebuilt from the new description.
    if (update.description) {
        rule.description = *update.description;
    }
    co_await parts_.database.store().awaitedWrite([&] { library_.saveWatchdogRule(rule); });
    const QString toolId = QStringLiteral("watchdog.rules.update");
    // From here on targetOf gives the new target, so the event and the answer name the rule as it
    // now stands.
    _announceWatchdogChange(toolId, QStringLiteral("watchdog.rules.updated"),
                            QStringLiteral("Watchdog rule updated: ") + targetOf(rule), requestId);
    co_return _envelope(requestId, toolId, QStringLiteral("updated"),
                        QStringLiteral("Watchdog rule ") + quoted(targetOf(rule)) +
                            QStringLiteral(" updated."),
                        _serializeWatchdogRuleDetail(rule));
}

QCoro::Task<ToolJson> ToolService::deleteWatchdogRule(QString uuid, ToolGrants grants) {
    // Comes before the lookup, so an unconfirmed delete gets the 403 even for a uuid that does not
    // exist.
    _requireDeleteConfirm(grants);
    const QString requestId = _newUuid();
    const Rule rule = _requireWatchdogRule(uuid, UserContext::instance().uid());
    _requireUserLevel(rule, QStringLiteral("deleted"));
    // The store deletes by the row's id, which the lookup by uuid supplied; the local copy still
    // provides the target for the messages and the answer afterwards.
    co_await parts_.database.store().awaitedWrite([&] { library_.deleteWatchdogRule(rule.id); });
    const QString toolId = QStringLiteral("watchdog.rules.delete");
    _announceWatchdogChange(toolId, QStringLiteral("watchdog.rules.deleted"),
                            QStringLiteral("Watchdog rule deleted: ") + targetOf(rule), requestId);
    ToolJson data = ToolJson::object();
    data["uuid"] = uuid.toStdString();
    data["target"] = targetOf(rule).toStdString();
    co_return _envelope(requestId, toolId, QStringLiteral("deleted"),
                        QStringLiteral("Watchdog rule ") + quoted(targetOf(rule)) +
                            QStringLiteral(" deleted."),
                        std::move(data));
}

QCoro::Task<ToolJson> ToolService::toggleWatchdogRule(bool enabled, QString uuid, ToolGrants grants) {
    const QString requestId = _newUuid();
    Rule rule = _requireWatchdogRule(uuid, UserContext::instance().uid());
    _requireUserLevel(rule, QStringLiteral("toggled"));
    // Switching off needs the confirm for either nature, switching on only for a whitelist rule.
    // The rule's present state is not consulted, so switching off a rule that is already off needs
    // it as well.
    if (!enabled) {
        _requireChangeConfirm(grants);
    } else if (rule.watchdogNature == WatchdogNature::whitelist) {
        _requireWhitelistConfirm(grants);
    }
    rule.isEnabled = enabled;
    co_await parts_.database.store().awaitedWrite([&] { library_.saveWatchdogRule(rule); });
    const QString toolId = QStringLiteral("watchdog.rules.toggle");
    const QString message = QStringLiteral("Watchdog rule ") + quoted(targetOf(rule)) + u' ' +
                            tool_text::enabledWord(enabled) + u'.';
    // The event and the answer share one message text, built once above.
    _announceWatchdogChange(toolId, QStringLiteral("watchdog.rules.toggled"), message, requestId);
    co_return _envelope(requestId, toolId, QStringLiteral("success"), message,
                        _serializeWatchdogRuleDetail(rule));
}

} // namespace quillmarsh
