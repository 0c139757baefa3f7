#include "services/actions/chain_planner.h"

#include "services/actions/action_executor.h"
#include "services/actions/action_utils.h"

namespace quillmarsh {

namespace {

// A step after which the file is the same file, at another place or under another name.
bool keepsTheFile(ActionType type) {
    return type == ActionType::moveFile || type == ActionType::copyFile || type == ActionType::renameFile;
}

} // namespace

QCoro::Task<std::vector<PlannedStep>> ChainPlanner::planChain(FileHandle file, QList<ActionItem> actions,
                                                              Rule rule) const {
    const LogCallback ignore = [](const OperationLog &) {};
    std::vector<PlannedStep> steps;
    QString path = file.path();
    // Whether the file at path is the chain's file, only moved, copied or renamed.
    bool unchanged = true;
    for (qsizetype index = 0; index < actions.size(); ++index) {
        const ActionItem &action = actions[index];
        StepRequest request{path, action, decodeActionParams(action), rule, ignore, ExecutionContext::dryRun()};
        if (path == file.path()) {
            request.file = file;
        } else if (unchanged) {
            request.plannedFrom = file;
        }
        const ActionParams params = request.params;
        const StepPlan plan = co_await executor_.planStep(std::move(request));
        steps.push_back(PlannedStep{index, action, params, path, plan});
        if (action_utils::endsChain(action, params)) {
            break;
        }
        if (plan.resultPath) {
            path = *plan.resultPath;
        }
        unchanged = unchanged && keepsTheFile(action.type);
    }
    co_return steps;
}

} // namespace quillmarsh
