#include "services/actions/chain_planner.h"

#include "services/actions/action_executor.h"
#include "services/actions/action_utils.h"

namespace quillmarsh {

QCoro::Task<std::vector<PlannedStep>> ChainPlanner::planChain(FileHandle file, QList<ActionItem> actions,
                                                              Rule rule) const {
    const LogCallback ignore = [](const OperationLog &) {};
    std::vector<PlannedStep> steps;
    QString path = file.path();
    for (qsizetype index = 0; index < actions.size(); ++index) {
        const ActionItem &action = actions[index];
        StepRequest request{path, action, decodeActionParams(action), rule, ignore, ExecutionContext::dryRun()};
        if (path == file.path()) {
            request.file = file;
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
    }
    co_return steps;
}

} // namespace quillmarsh
