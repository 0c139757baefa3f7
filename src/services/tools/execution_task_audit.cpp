/*
 * Turns a judged run into the audit record that stands for it before its first step. The steps are
 * written as one JSON array and wrapped into a snapshot, and that same byte string is both stored
 * as text and hashed, so the plan and its hash describe the same content. Nothing here touches the
 * store: saving the record, and later replacing its "running" status, is up to the caller.
 */
#include "services/tools/execution_task_audit.h"

#include "data/models/enums/stored_enums.h"
#include "data/repositories/execution_task_repository.h"
#include "services/actions/action_utils.h"

#include <QCryptographicHash>
#include <QUuid>

#include <algorithm>

namespace quillmarsh {

namespace {

QString jsonText(const ToolJson &json) {
    return QString::fromStdString(json.dump());
}

// {"steps": [...]}, in UTF-8.
QByteArray planSnapshot(const JsonText &writtenSteps) {
    constexpr QByteArrayView kHead = R"({"steps":)";
    QByteArray snapshot;
    // Room for the 9 bytes of the head, the steps and the closing brace: for steps written as []
    // that is 9 + 2 + 1 = 12 bytes.
    snapshot.reserve(kHead.size() + writtenSteps.text().size() + 1);
    return snapshot.append(kHead).append(writtenSteps.text()).append('}');
}

// Each match of a confirmation rule the verdict went through.
QString confirmReasons(const McpPolicyEvaluation &evaluation) {
    ToolJson reasons = ToolJson::array();
    for (const McpPolicyRuleMatch &match : evaluation.matchedRules) {
        // Matches of other categories are left out; when none is kept the result is an empty JSON
        // array, not an empty text.
        if (match.category == QLatin1String("policy")) {
            reasons.push_back(McpConfirmReason{match.id, evaluation.riskLevel, match.summary, true}.toJson());
        }
    }
    return jsonText(reasons);
}

bool canBeUndone(const McpActionPreviewStep &step) {
    ActionType type = ActionType::intercept;
    // An unknown name fails the lookup first, so the intercept default is never judged in its
    // place.
    return enumFromName(step.actionType, type) && action_utils::isUndoableType(type);
}

} // namespace

JsonText writtenSteps(const std::vector<McpActionPreviewStep> &steps) {
    std::vector<JsonText> written;
    written.reserve(steps.size());
    for (const McpActionPreviewStep &step : steps) {
        written.push_back(step.written());
    }
    return JsonText::array(written);
}

TaskAudit buildExecutionTaskAudit(const RequestedRun &run) {
    return buildExecutionTaskAudit(run, writtenSteps(run.steps));
}

TaskAudit buildExecutionTaskAudit(const RequestedRun &run, const JsonText &writtenSteps) {
    TaskAudit audit;
    audit.taskId = QStringLiteral("task_") + QUuid::createUuid().toString(QUuid::Id128);
    audit.uid = run.uid;
    audit.requestId = run.requestId;
    audit.workspaceId = run.workspaceId;
    audit.entryPath = run.entryPath;
    audit.ruleUuid = run.ruleUuid;
    const QByteArray snapshot = planSnapshot(writtenSteps);
    audit.planSnapshotJson = QString::fromUtf8(snapshot);
    audit.planHash = QString::fromLatin1(QCryptographicHash::hash(snapshot, QCryptographicHash::Sha256).toHex());
    audit.confirmReasonsJson = confirmReasons(run.evaluation);
    audit.status = QString::fromLatin1(ExecutionTaskRepository::kRunning);
    audit.operationLogIdsJson = QStringLiteral("[]");
    audit.executedStepCount = 0;
    // One undoable step is enough; a run without steps gets false.
    audit.rollbackSupported = std::any_of(run.steps.cbegin(), run.steps.cend(), canBeUndone);
    audit.createdAt = run.startedAt;
    audit.startedAt = run.startedAt;
    return audit;
}

QString endedTaskStatus(bool success) {
    return success ? QStringLiteral("completed") : QStringLiteral("failed");
}

} // namespace quillmarsh
