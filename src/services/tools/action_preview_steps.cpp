// The planned steps of a rule on one file, as previews show them and the policy judges them: the
// chain planner predicts what each step will do, exactly as the step will decide when it runs.
#include "core/app_logger.h"
#include "platform/path_rules.h"
#include "services/actions/action_error.h"
#include "services/actions/action_executor.h"
#include "services/actions/action_utils.h"
#include "services/actions/chain_planner.h"
#include "services/tool_models/mcp_tool_exception.h"
#include "services/tools/tool_json_text.h"
#include "services/tools/tool_service.h"

#include <QFileInfo>

namespace quillmarsh {

namespace {

using tool_text::paramIs;

// A missing key, the string "true" and the number 1 all read as false; the option has to be a real
// boolean.
bool paramIsTrue(const ToolJson &params, const char *key) {
    const auto found = params.find(key);
    return found != params.end() && found->is_boolean() && found->get<bool>();
}

bool isTransfer(ActionType type) {
    return type == ActionType::moveFile || type == ActionType::copyFile;
}

// An empty text stands for no conflict, and warningsOf tests for it before adding anything.
QString conflictWarning(ConflictOutcome outcome) {
    switch (outcome) {
    case ConflictOutcome::skip:
        return QStringLiteral("Target file exists; execution will skip this action.");
    case ConflictOutcome::overwrite:
        return QStringLiteral("Target file exists; execution will overwrite it.");
    case ConflictOutcome::numbered:
        return QStringLiteral("Target file exists; execution will automatically rename.");
    case ConflictOutcome::versioned:
        return QStringLiteral("Target file exists; execution will use smart version numbering.");
    case ConflictOutcome::none:
        break;
    }
    return QString();
}

// Gathers what the action type calls for, then appends the conflict warning last. Compress is the
// exception and returns before that step.
QStringList warningsOf(const PlannedStep &planned, const ToolJson &params) {
    const StepPlan &plan = planned.plan;
    QStringList warnings;
    switch (planned.action.type) {
    case ActionType::moveFile:
    case ActionType::copyFile:
        if (!plan.target) {
            warnings << QStringLiteral("Action missing destination; real execution may fail.");
        }
        break;
    case ActionType::createDir:
        // Looks at the disk while the preview is made, so the answer can differ by the time the
        // rule runs.
        if (plan.target && QFileInfo(*plan.target).isDir()) {
            warnings << QStringLiteral("Target directory already exists; execution will be treated as no-op.");
        }
        break;
    case ActionType::unzip:
        // Asks the same question that sets shortCircuitAfter in judgedStep, so the warning and the
        // flag agree.
        if (action_utils::shouldShortCircuitAfterAction(planned.action, planned.params)) {
            warnings << QStringLiteral("Original archive will be deleted after successful extraction.");
        }
        break;
    case ActionType::compress:
        // Names the file the plan settled on. Reading the target unchecked relies on a numbered
        // plan having one.
        if (plan.conflict == ConflictOutcome::numbered) {
            warnings << QStringLiteral("A file with the same name exists at the target; it will be auto-renamed to ") +
                            path_rules::baseName(*plan.target) + u'.';
        }
        if (paramIsTrue(params, "cleanup")) {
            warnings << QStringLiteral("Original file will be deleted after successful compression.");
        }
        // Leaves early so that the general rename message does not repeat the one above, which
        // already gives the new name.
        return warnings;
    case ActionType::forceRemoveReadOnly:
        warnings << QStringLiteral("Will attempt to remove the file's read-only attribute.");
        break;
    case ActionType::modifyFileAttributes:
        warnings << QStringLiteral("Will attempt to modify file read-only or hidden attributes.");
        break;
    default:
        break;
    }
    if (const QString conflict = conflictWarning(plan.conflict); !conflict.isEmpty()) {
        warnings << conflict;
    }
    return warnings;
}

// The planned step as the preview shows it: what its action is (described), and what the plan
// predicts it does.
McpActionPreviewStep judgedStep(const PlannedStep &planned, McpActionPreviewStep step) {
    // The step is this function's own copy, so the described one can serve other files. Its index,
    // label, summary, params and delete mode pass through unchanged.
    const ActionType type = planned.action.type;
    const StepPlan &plan = planned.plan;
    step.sourcePath = planned.sourcePath;
    step.targetPath = plan.target;
    step.willOverwrite = plan.conflict == ConflictOutcome::overwrite;
    // A copy reports false even where the plan crosses volumes.
    step.isCrossVolume = type == ActionType::moveFile && plan.crossVolume;
    // Reads the params of the described step and the willOverwrite just set, so it must stay below
    // that assignment.
    step.isDestructive = ToolService::_isDestructiveAction(type, step.params, step.willOverwrite);
    step.isTerminal = action_utils::endsFileLife(type);
    step.shortCircuitAfter = action_utils::shouldShortCircuitAfterAction(planned.action, planned.params);
    // A move or copy without a destination is no skip: it is a step that may fail.
    step.predictedSkip = plan.noChange && !(isTransfer(type) && !plan.target);
    // For a copy with no target and noChange true, predictedSkip is false and this list carries
    // the missing-destination warning instead.
    step.warnings = warningsOf(planned, step.params);
    return step;
}

// The planner's refusal of a sub-path, in the tool layer's words.
[[noreturn]] void refuseSubPath(const SubPathError &error) {
    // Any kind other than parentNavigation is reported as an absolute path.
    const QString message = error.kind() == SubPathError::Kind::parentNavigation
                                ? QStringLiteral("subPath cannot contain parent directory navigation.")
                                : QStringLiteral("subPath cannot be an absolute path.");
    throw McpToolException(400, QStringLiteral("Err_InvalidPath"), message);
}

} // namespace

// Fills in what the action alone can tell, with no file at hand. Paths, flags and warnings keep
// their defaults until judgedStep sets them from a plan.
McpActionPreviewStep ToolService::_describeStep(int64_t index, const ActionItem &action) {
    const ToolJson params = _decodeActionParams(action);
    McpActionPreviewStep step;
    step.index = index;
    step.actionType = enumName(action.type);
    step.label = _actionLabel(action.type);
    step.summary = _actionSummary(action, params);
    if (action.type == ActionType::deleteFile) {
        // Whatever does not match "permanent" is shown as recycle; for other action types
        // deleteMode stays unset.
        step.deleteMode =
            paramIs(params, "mode", "permanent") ? QStringLiteral("permanent") : QStringLiteral("recycle");
    }
    step.params = params;
    return step;
}

// Plans the whole chain first, then pairs each planned step with its described form by index. The
// file and the rule are taken by value so that they live in the coroutine frame and outlast a
// suspension.
QCoro::Task<std::vector<McpActionPreviewStep>> ToolService::_buildActionPreviewSteps(FileHandle file, Rule rule) {
    const ChainPlanner planner(parts_.executor);
    std::vector<PlannedStep> planned;
    try {
        planned = co_await planner.planChain(file, rule.actions, rule);
    } catch (const SubPathError &error) {
        // Only a sub-path refusal is translated; other exceptions pass through with their own
        // type.
        refuseSubPath(error);
    }
    // The reference is taken after the only co_await, so the coroutine never suspends while
    // holding it.
    const std::vector<McpActionPreviewStep> &described = ruleForms_.describedStepsOf(rule);
    std::vector<McpActionPreviewStep> steps;
    for (const PlannedStep &step : planned) {
        if (step.action.type == ActionType::vacuumDir) {
            AppLogger::debug(QStringLiteral("ToolService"),
                             QStringLiteral("Skipping internal vacuumDir action (index: %1). Use move/copy cleanup "
                                            "option instead.")
                                 .arg(step.index));
            // Leaving a step out does not renumber the rest: in move, vacuumDir, copy, the copy is
            // still looked up at index 2.
            continue;
        }
        // The index is used unchecked, so the described list needs an entry for each action of the
        // rule, the skipped ones included.
        steps.push_back(judgedStep(step, described[size_t(step.index)]));
    }
    co_return steps;
}

} // namespace quillmarsh
