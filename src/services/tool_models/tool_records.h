#pragma once

// Plain records the agent tool layer exchanges with its callers and stores as JSON text.
// Each writes its keys in a fixed order; optional fields are left out or written as null
// exactly as each toJson() says. Dates are written in UTC (see DateTime::toIso8601String).

#include "core/json_text.h"
#include "platform/date_time.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillmarsh {

using ToolJson = nlohmann::ordered_json;

// An empty object with room for this many keys. A growing ordered object copies every member it
// already holds (its keys are const), so answers with large members are made with room up front.
ToolJson objectWithRoom(std::size_t keys);

// One event published to the event hub.
struct McpEvent {
    McpEvent(QString action, QString event, QString eventId, QString message, QString requestId,
             std::optional<QString> workspaceId = std::nullopt, std::optional<double> progress = std::nullopt,
             std::optional<JsonText> result = std::nullopt, std::optional<ToolJson> error = std::nullopt);

    QString event;
    QString eventId;
    QString requestId;
    std::optional<QString> workspaceId;
    QString action;
    // The current time in UTC, stamped at construction.
    DateTime timestamp;
    std::optional<double> progress;
    QString message;
    // Written once: a batch's items and its answer are the same texts its events carry.
    std::optional<JsonText> result;
    std::optional<ToolJson> error;

    ToolJson toJson() const;
};

struct McpRollbackStepResult {
    int64_t stepIndex = 0;
    int64_t operationLogId = 0;
    QString actionType;
    QString sourcePath;
    std::optional<QString> targetPath;
    QString restoreStrategy;
    QString resultStatus;
    QString message;
    // {"message": text} for a failed step; written as null when absent.
    std::optional<ToolJson> error;
    DateTime timestamp;

    ToolJson toJson() const;
};

struct McpTaskRollbackResult {
    QString rollbackAttemptId;
    QString taskId;
    bool rollbackSupported = false;
    QString rollbackSummary;
    QString rollbackStatus;
    int64_t stepCount = 0;
    int64_t succeededStepCount = 0;
    int64_t failedStepCount = 0;
    int64_t skippedStepCount = 0;
    std::optional<QString> latestErrorMessage;
    DateTime startedAt;
    DateTime completedAt;
    std::vector<McpRollbackStepResult> steps;

    ToolJson toJson() const;
};

// Why a task needed explicit confirmation; stored in the task audit and read back from it.
struct McpConfirmReason {
    QString code;
    QString level;
    QString summary;
    bool requiresExplicitConfirm = true;

    // Missing texts read "unknown", "medium" and ""; only the boolean false clears the flag.
    static McpConfirmReason fromJson(const nlohmann::json &map);
    ToolJson toJson() const;
};

struct McpBatchProgressItem {
    int64_t index = 0;
    int64_t total = 0;
    QString status;
    QString filePath;
    QString itemRequestId;
    std::optional<QString> ruleUuid;
    std::optional<ToolJson> result;
    std::optional<ToolJson> error;

    ToolJson toJson() const &;
    // The same, with the result and the error moved in rather than copied.
    ToolJson toJson() &&;
};

struct McpPolicyRuleMatch {
    QString id;
    QString category;
    QString mode;
    QString outcome;
    QString summary;
    ToolJson details = ToolJson::object();

    ToolJson toJson() const;
};

// The predicted effect of one action of a rule on one file.
struct McpActionPreviewStep {
    int64_t index = 0;
    QString actionType;
    QString label;
    QString summary;
    QString sourcePath;
    std::optional<QString> targetPath{};
    bool willOverwrite = false;
    bool isCrossVolume = false;
    bool isDestructive = false;
    bool isTerminal = false;
    bool shortCircuitAfter = false;
    bool predictedSkip = false;
    std::optional<QString> deleteMode{};
    ToolJson params = ToolJson::object();
    QStringList warnings{};

    ToolJson toJson() const;
    // The same, written at once without a tree.
    JsonText written() const;

private:
    template <typename Object> void putMembers(Object &object) const;
};

struct McpPolicyEvaluation {
    bool allowed = false;
    QString decision;
    QString riskLevel;
    QString enforcementMode;
    bool requiresConfirmation = false;
    QStringList requiredFlags;
    std::vector<McpPolicyRuleMatch> matchedRules;
    QStringList warnings;
    std::vector<McpActionPreviewStep> operations;
    // {"code","message","details"} of a denial; written as null when absent.
    std::optional<ToolJson> reason;

    ToolJson toJson() const;
    // The same written at once without a tree, its operations given written: an evaluation's
    // operations are the steps it judged, which its caller already holds written.
    JsonText written(const JsonText &writtenOperations) const;

private:
    template <typename Object, typename Operations>
    void putMembers(Object &object, const Operations &writtenOperations) const;
};

// The authorised source folder a path belongs to.
struct McpWorkspaceDefinition {
    QString id;
    QString displayName;
    QStringList roots;
    bool readOnly = false;
    QString source;

    ToolJson toJson() const;
};

// Lets the JSON writer take any of these records (anything with a toJson()) directly.
template <typename Record>
requires requires(const Record &record) {
    { record.toJson() } -> std::same_as<ToolJson>;
}
void to_json(ToolJson &json, const Record &record) {
    json = record.toJson();
}

} // namespace quillmarsh
