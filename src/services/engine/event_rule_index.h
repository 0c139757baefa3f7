#pragma once

#include "data/models/enums/stored_enums.h"
#include "data/models/rule.h"

#include <QList>

#include <map>

namespace quillmarsh {

// Which rules of a list take each kind of file event: those in the event trigger mode with the
// event's trigger among theirs, by ascending priority (rules of equal priority in the list's
// order). Made once per list: the store's list of enabled rules stays one shared list until the
// rules change, so an event looks only at the rules that take its kind, however many others the
// user has.
class EventRuleIndex {
public:
    QList<Rule> taking(const QList<Rule> &rules, RuleTriggerType trigger);

private:
    void rebuild(const QList<Rule> &rules);

    // The list indexed, held so that no other list is ever given at its address meanwhile.
    QList<Rule> indexed_;
    std::map<RuleTriggerType, QList<Rule>> byTrigger_;
};

} // namespace quillmarsh
