#pragma once

#include "data/models/action_item.h"
#include "data/models/condition_item.h"
#include "data/models/operation_log.h"
#include "data/models/rule.h"
#include "data/repositories/library_repository.h"
#include "data/repositories/log_repository.h"
#include "data/repositories/rule_list_memo.h"
#include "data/repositories/rule_repository.h"
#include "platform/folder_listing.h"
#include "services/conditions/file_handle.h"
#include "services/tool_models/mcp_tool_exception.h"
#include "services/tool_models/tool_records.h"
#include "services/tools/recent_folder.h"
#include "services/tools/rule_form_memo.h"
#include "services/tools/tool_requests.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace quillmarsh {

namespace platform {
class OpenedFolder;
}

class ActionExecutor;
class DatabaseService;
class EventHub;
class ExecutionTaskService;
class MonitorService;
class RecentPathsService;
class RuleEngine;
class SafetyPolicyEngine;
class SchedulerService;
struct ProcessResult;
class WatchdogService;

// The services the tool layer works through; the program passes the shared instances.
struct ToolServiceParts {
    DatabaseService &database;
    WatchdogService &watchdog;
    MonitorService &monitor;
    SchedulerService &scheduler;
    RecentPathsService &recentPaths;
    EventHub &events;
    SafetyPolicyEngine &policy;
    ExecutionTaskService &tasks;
    ActionExecutor &executor;
    RuleEngine &engine;
};

// The agent tool layer of the window process: rule, library, protection rule, log and rollback
// operations for scripts and agents, always for the current user (read afresh per operation).
// Refusals raise McpToolException; changes of rules and protection rules are announced on the
// event hub. The operations live in one file per family (rule_tool_operations.cpp,
// library_tool_operations.cpp, watchdog_rule_tool_operations.cpp, log_tool_operations.cpp);
// the record forms and input parsers in tool_record_forms.cpp and tool_input_parsers.cpp.
class ToolService {
public:
    // Binds the repositories to the open database.
    explicit ToolService(ToolServiceParts parts);
    ToolService(const ToolService &) = delete;
    ToolService &operator=(const ToolService &) = delete;
    // The program's instance over the shared services; first use after the database is open.
    static ToolService &_instance();

    // Automatic rules.
    QCoro::Task<ToolJson> listRules(bool enabledOnly);
    QCoro::Task<ToolJson> getRule(QString uuid);
    QCoro::Task<ToolJson> createRule(RuleCreateInput input, ToolGrants grants);
    QCoro::Task<ToolJson> updateRule(RuleUpdateInput input, ToolGrants grants);
    QCoro::Task<ToolJson> deleteRule(QString uuid, ToolGrants grants);
    QCoro::Task<ToolJson> toggleRule(bool enabled, QString uuid, ToolGrants grants);
    QCoro::Task<ToolJson> reorderRules(QStringList uuids);
    QCoro::Task<ToolJson> getRuleStats(QString uuid);

    // Condition templates, action templates, file type groups, common folders.
    QCoro::Task<ToolJson> listConditionTemplates();
    QCoro::Task<ToolJson> getConditionTemplate(QString uuid);
    QCoro::Task<ToolJson> createConditionTemplate(QString conditionsJson, std::optional<QString> description,
                                                  QString logic, QString name);
    QCoro::Task<ToolJson> updateConditionTemplate(ConditionTemplateUpdate update);
    QCoro::Task<ToolJson> deleteConditionTemplate(QString uuid, ToolGrants grants);
    QCoro::Task<ToolJson> listActionTemplates();
    QCoro::Task<ToolJson> getActionTemplate(QString uuid);
    QCoro::Task<ToolJson> createActionTemplate(ToolJson actions, std::optional<QString> description,
                                               QString name);
    QCoro::Task<ToolJson> updateActionTemplate(QString uuid, std::optional<ToolJson> actions,
                                               std::optional<QString> description,
                                               std::optional<QString> name);
    QCoro::Task<ToolJson> deleteActionTemplate(QString uuid, ToolGrants grants);
    QCoro::Task<ToolJson> listFileTypeGroups();
    QCoro::Task<ToolJson> getFileTypeGroup(QString uuid);
    QCoro::Task<ToolJson> createFileTypeGroup(QStringList extensions, QString name);
    QCoro::Task<ToolJson> updateFileTypeGroup(QString uuid, std::optional<QStringList> extensions,
                                              std::optional<QString> name);
    QCoro::Task<ToolJson> deleteFileTypeGroup(QString uuid, ToolGrants grants);
    QCoro::Task<ToolJson> listCommonDirs();
    QCoro::Task<ToolJson> addCommonDir(QString path);
    QCoro::Task<ToolJson> removeCommonDir(QString path);

    // Protection rules; only the user's own (level user) can change.
    QCoro::Task<ToolJson> listWatchdogRules();
    QCoro::Task<ToolJson> getWatchdogRule(QString uuid);
    // A whitelist rule created switched on lets through what other rules block: it needs the
    // request's confirm, as switching a whitelist rule on does.
    QCoro::Task<ToolJson> createWatchdogRule(WatchdogRuleCreateInput input, ToolGrants grants);
    // Changing the target, type or nature, like switching a rule off, needs the request's confirm.
    QCoro::Task<ToolJson> updateWatchdogRule(WatchdogRuleUpdate update, ToolGrants grants);
    QCoro::Task<ToolJson> deleteWatchdogRule(QString uuid, ToolGrants grants);
    // Switching a rule off, or a whitelist rule on, needs the request's confirm.
    QCoro::Task<ToolJson> toggleWatchdogRule(bool enabled, QString uuid, ToolGrants grants);

    // Operation logs and task rollback.
    QCoro::Task<ToolJson> listLogs(int64_t limit, int64_t offset);
    QCoro::Task<ToolJson> getTaskAudit(QString taskId);
    QCoro::Task<ToolJson> rollbackTask(QString taskId, ToolGrants grants);

    // Preview and execution of the rule that handles a file.
    QCoro::Task<JsonText> previewOperation(QString filePath, std::optional<QString> ruleUuid);
    // One file, under the confirmations the request granted.
    QCoro::Task<ToolJson> execute(QString filePath, std::optional<QString> ruleUuid,
                                  McpExecutionConfirmations confirmations);
    // Items one after another; each grants only its own "confirmations". The answer is written
    // item by item, as the items are answered.
    QCoro::Task<JsonText> executeBatch(ToolJson items);
    // The batch that runs one rule on every file its folders hold, as they were just listed: an
    // item for each file, in the given order, answered as executeBatch answers items that name
    // only the file and the rule. A file listed as a regular file is known to be there until its
    // status is read, as in a scan.
    QCoro::Task<JsonText> executeListedBatch(QList<platform::FolderEntry> files, QString ruleUuid);

    // What preview and execution share.
    struct _RulePreview {
        std::vector<McpActionPreviewStep> steps;
        QStringList warnings;
        McpPolicyEvaluation evaluation;
    };
    // As the caller means it (platform::typedPath: a name may end in a blank), in normal form.
    static QString _normalizePath(const QString &path);
    // "workspace-" and the first 16 hex digits of the SHA-256 of the lower-cased folder.
    static QString _buildSourceDirId(const QString &folder);
    // The current user's automatic rules that are not deleted, by ascending priority: read once
    // per request, and what the workspace, the choice of the rule and the preview look at.
    QList<Rule> _userRules();
    // The refusal of a path where nothing is.
    static McpToolException _fileDoesNotExist(const QString &path);
    // The file's handle keeps what was read of it for the rest of the request, the run included.
    // Given the file's folder, opened, the protection check decides through the folder's verdict
    // (WatchdogService::check) and the file's entry is read through the folder.
    // A caller that loaded the protection rules for this file lately (a batch, for the files after
    // its first) says so, and they are not looked at again.
    QCoro::Task<McpWorkspaceDefinition> _ensureWorkspaceForPath(FileHandle file, QList<Rule> userRules,
                                                                const platform::OpenedFolder *folder = nullptr,
                                                                bool protectionLoaded = false);
    // The rule given by uuid, or the first enabled one up to priority 0 that matches, or the
    // refusal of the choice (an unknown uuid, a rule that does not match).
    struct _RuleChoice {
        std::optional<Rule> rule;
        std::optional<McpToolException> refusal;
    };
    QCoro::Task<_RuleChoice> _chooseRule(FileHandle file, std::optional<QString> ruleUuid, QList<Rule> userRules);
    // The same made at once, where every rule it consults is decided without waiting (as for most
    // items of a batch and most previews); nullopt where one needs a wait.
    std::optional<_RuleChoice> _chooseRuleNow(const FileHandle &file, const std::optional<QString> &ruleUuid,
                                              const QList<Rule> &userRules);
    QCoro::Task<_RulePreview> _buildRulePreview(McpExecutionConfirmations confirmations, FileHandle file, Rule rule,
                                                QString workspaceId);
    QCoro::Task<std::vector<McpActionPreviewStep>> _buildActionPreviewSteps(FileHandle file, Rule rule);
    // A step's fields that need no file: index, type, label, summary, delete mode, parameters.
    static McpActionPreviewStep _describeStep(int64_t index, const ActionItem &action);

    // What failed, said to have failed for want of room on the disk that holds the store.
    static QString _storeDiskFullText(const QString &failure);
    // Frame.
    static QString _nowIso();
    static QString _newUuid();
    // {"request_id","tool_id","status","message" (when given),"data","timestamp"}.
    static ToolJson _envelope(const QString &requestId, const QString &toolId, const QString &status,
                              const std::optional<QString> &message, ToolJson data);

    // Input parsers. Unknown condition and action type words are refused with 400
    // "INVALID_PARAMETER"; operator, conflict and trigger words fall back to their defaults.
    static ConditionType _parseConditionType(const QString &word);
    static ConditionOperator _parseConditionOperator(const QString &word);
    static RuleTriggerType _parseTriggerType(const QString &word);
    static ActionType _parseActionType(const QString &word);
    static ConflictResolution _parseConflictStrategy(const QString &word);
    static ConditionItem _parseConditionItem(const ToolJson &input);
    static ToolJson _conditionToJson(const ToolJson &input);
    static ActionItem _parseActionItem(const ToolJson &input);

    // Record forms.
    static ToolJson _decodeActionParams(const ActionItem &action);
    static QString _actionLabel(ActionType type);
    static QString _actionSummary(const ActionItem &action, const ToolJson &params);
    static ToolJson _serializeAction(int64_t index, const ActionItem &action);
    static ToolJson _serializeRule(const Rule &rule);
    static ToolJson _serializeRuleDetail(const Rule &rule);
    static ToolJson _serializeLog(const OperationLog &log);
    static ToolJson _serializeWatchdogRuleDetail(const Rule &rule);

    // Whether a step of this type is destructive (a step that overwrites always is).
    static bool _isDestructiveAction(ActionType type, const ToolJson &params, bool willOverwrite);

    // The user's rule of any kind with that uuid, or 404 "Err_RuleNotFound" "Rule not found.".
    Rule _requireRule(const QString &uuid, const QString &uid);

private:
    // The workspace of the first enabled rule with a source folder that is the path or holds it.
    std::optional<McpWorkspaceDefinition> _resolveSourceDir(const QString &path, const QList<Rule> &userRules);
    // Whether the rule takes the file; nullopt when that is not known yet.
    using _RuleMatch = std::function<std::optional<bool>(const Rule &rule)>;
    // The choice of _chooseRule made with `matches`; nullopt as soon as a rule it consults is not
    // known yet.
    static std::optional<_RuleChoice> _chooseRuleBy(const FileHandle &file, const std::optional<QString> &ruleUuid,
                                                    const QList<Rule> &userRules, const _RuleMatch &matches);
    static ToolJson _existingRules(const Rule &chosen, const QList<Rule> &userRules);

    // A run chosen, judged and allowed, about to reach the engine as the task of its audit
    // (planned_run.h).
    struct _PlannedRun;
    // What an execution request comes to before its run: its answer (no rule takes the file), the
    // refusal of the rule it named, or its planned run.
    struct _PreparedRun;
    // The items of one batch, run and answered in their order (execution_batch.cpp).
    class _BatchRun;
    // One item of a batch, as its request gave it.
    struct _BatchItem;
    // Runs what the batch still holds and gives its answer.
    QCoro::Task<JsonText> _completeBatch(_BatchRun &batch, QString batchId);

    // A single execution: its task's audit is closed as soon as the run ends.
    QCoro::Task<ToolJson> _executeSingle(McpExecutionConfirmations confirmations, QString filePath, bool publishEvents,
                                         std::optional<QString> requestId, std::optional<QString> ruleUuid);
    // The request's answer when the choice gave no rule: its refusal, or that no rule takes the file.
    _PreparedRun _preparedWithoutRule(_RuleChoice choice, const QString &path, const QString &requestId,
                                      const QString &workspaceId);
    // Judges the steps of the rule chosen for the file of the workspace; raises what refuses the run.
    QCoro::Task<_PreparedRun> _prepareRun(McpExecutionConfirmations confirmations, FileHandle file,
                                          McpWorkspaceDefinition workspace, QString requestId, Rule rule);
    // How an answer holds its parts: as trees, or each part written once and held as its text, for
    // an answer that is only written (a batch's item; see JsonText::embedded).
    enum class _AnswerParts { trees, written };
    // The execution answer of a run that reached the engine; a successful run arms the breaker.
    ToolJson _answerRun(const _PlannedRun &planned, const ProcessResult &run,
                        _AnswerParts parts = _AnswerParts::trees);
    static ToolJson _buildActionPayload(bool executed, const QString &filePath, bool matched, const QString &message,
                                        const QString &requestId, bool success, const QString &workspaceId,
                                        std::optional<ToolJson> data = std::nullopt,
                                        const std::optional<QString> &errorMessage = std::nullopt,
                                        ToolJson extra = ToolJson::object());
    static ToolJson _serializeError(std::exception_ptr error);
    static ToolJson _serializeError(const McpToolException &refusal);
    void _publishAccepted(const QString &action, const QString &message, const QString &requestId,
                          const std::optional<QString> &workspaceId);
    void _publishCompleted(const QString &action, const QString &message, const QString &requestId,
                           JsonText result, const std::optional<QString> &workspaceId);
    void _publishFailed(const QString &action, const ToolJson &error, const QString &message,
                        const QString &requestId, const std::optional<QString> &workspaceId);

    void _publish(const QString &toolId, const QString &eventName, const QString &message,
                  const QString &requestId);
    // Refuses, before anything is read or stored, a delete the request did not confirm.
    static void _requireDeleteConfirm(const ToolGrants &grants);

    static std::optional<QString> _validateRuleForToggle(const Rule &rule);
    static void _applyConditions(Rule &rule, const ToolJson &conditions);
    static QList<ActionItem> _parseActionList(const ToolJson &actions);
    // A rule left enabled to run on file events or on a schedule may not carry steps the request
    // did not confirm: 403 "Err_PolicyDenied", nothing stored.
    void _assertUnattendedRuleAllowed(const Rule &rule, const ToolGrants &grants);
    QCoro::Task<void> _afterRuleChange(const QString &toolId, const QString &eventName,
                                       const QString &message, const QString &requestId);

    Rule _requireWatchdogRule(const QString &uuid, const QString &uid);
    static void _requireUserLevel(const Rule &rule, const QString &verb);
    // A change of what a protection rule guards, or switching it off, is refused before anything
    // is stored unless the request confirmed it; so is switching a whitelist rule on.
    static void _requireChangeConfirm(const ToolGrants &grants);
    static void _requireWhitelistConfirm(const ToolGrants &grants);
    void _announceWatchdogChange(const QString &toolId, const QString &eventName, const QString &message,
                                 const QString &requestId);

    ToolServiceParts parts_;
    // The enabled rules' source folders in normal form, each with its workspace, in the rules'
    // order: made once per reading of the rules (_resolveSourceDir).
    struct _SourceFolder {
        QString folder;
        McpWorkspaceDefinition workspace;
    };
    QList<Rule> sourceFoldersOf_;
    std::vector<_SourceFolder> sourceFolders_;
    // The folder of the file the last preview named.
    RecentFolder previewedFolder_;
    RuleFormMemo ruleForms_;
    RuleRepository rules_;
    // The current user's rules for the requests on a path, read again after a rule write.
    RuleListMemo liveRules_;
    LogRepository logs_;
    LibraryRepository library_;
};

} // namespace quillmarsh
