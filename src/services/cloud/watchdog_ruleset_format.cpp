/*
 * Runs the fields of a parsed ruleset through the api_json checks one after another, so the
 * outcome is either a plain return or the exception of the first check that fails.
 */
#include "services/cloud/watchdog_ruleset_format.h"

#include "data/services/api/api_json.h"

namespace quillmarsh {

using namespace api_json;

namespace {

void validateRule(const Json &rule) {
    requiredText(rule, "id");
    requiredText(rule, "name");
    optionalText(rule, "description");
    requiredText(rule, "type");
    optionalTextList(rule, "patterns");
    requiredText(rule, "action");
    optionalInteger(rule, "priority");
    optionalBool(rule, "enabled");
}

} // namespace

void validateWatchdogRuleset(const Json &ruleset) {
    requireObject(ruleset, "protection ruleset");
    requiredText(ruleset, "id");
    requiredText(ruleset, "version");
    const Json *rules = find(ruleset, "rules");
    if (!rules) {
        throw ApiDecodeError(QStringLiteral("\"rules\" is required"));
    }
    // Rules are checked in list order and ahead of "signature", so a ruleset with both a faulty
    // rule and no signature is reported for the rule.
    for (const Json &rule : requireListOfObjects(*rules, "\"rules\"")) {
        validateRule(rule);
    }
    requiredText(ruleset, "signature");
    optionalBool(ruleset, "isForceUpdate");
    optionalText(ruleset, "changelog");
    lenientDate(ruleset, "publishAt");
}

} // namespace quillmarsh
