#pragma once

#include "data/models/action_item.h"
#include "data/models/rule.h"
#include "services/actions/action_params.h"
#include "services/actions/step_plan.h"
#include "services/conditions/file_handle.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace quillmarsh {

class ActionExecutor;

// One step of a predicted chain.
struct PlannedStep {
    // The action's position in the rule's action list, from 0.
    qsizetype index = 0;
    ActionItem action;
    ActionParams params;
    // Where the file is when the step starts.
    QString sourcePath;
    StepPlan plan;
};

// Predicts a rule's chain on one file the way ActionExecutor runs it, changing nothing: each step
// works on the path the step before it left, each step group decides what it will decide when it
// runs (StepHandlerGroup::plan), and the walk ends where the executor ends a chain
// (action_utils::endsChain). A step whose parameters the step would refuse raises its error.
class ChainPlanner {
public:
    explicit ChainPlanner(const ActionExecutor &executor) : executor_(executor) {}

    // The first step reads the file through its handle, as the chain's first step would.
    QCoro::Task<std::vector<PlannedStep>> planChain(FileHandle file, QList<ActionItem> actions, Rule rule) const;

private:
    const ActionExecutor &executor_;
};

} // namespace quillmarsh
