// The operation preview and what execution requests share with it: the path in normal form, its
// workspace, the choice of the rule, and the judged steps of the rule on the file.
#include "core/user_context.h"
#include "platform/opened_folder.h"
#include "platform/path_length.h"
#include "platform/path_rules.h"
#include "platform/typed_path.h"
#include "services/conditions/file_handle.h"
#include "services/engine/rule_engine.h"
#include "services/protection/watchdog_service.h"
#include "services/tool_models/mcp_tool_exception.h"
#include "services/tools/execution_task_audit.h"
#include "services/tools/safety_policy_engine.h"
#include "services/tools/tool_json_text.h"
#include "services/tools/tool_service.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <algorithm>

namespace quillmarsh {

namespace {

using tool_text::text;

const QString kPreviewTool = QStringLiteral("watchdog.preview_operation");

ToolJson pathDetails(const QString &path) {
    return ToolJson{{"path", text(path)}};
}

// Something at the path, a dangling link included: links are not followed.
bool entryExists(const QString &path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The rules whose folders make the workspace of a preview: the enabled ones, and a rule the
// preview names even while it is switched off, so that a rule can be tried before it goes live.
// Without such a rule the list is the same reading of the rules, unchanged.
QList<Rule> workspaceRulesOf(QList<Rule> userRules, const std::optional<QString> &previewedUuid) {
    // Trimmed just as _chooseRuleBy trims it, so both look for the same rule. A blank uuid counts
    // as none and skips the loop.
    const QString uuid = previewedUuid.value_or(QString()).trimmed();
    for (qsizetype i = 0; !uuid.isEmpty() && i < userRules.size(); ++i) {
        if (userRules.at(i).uuid == uuid && !userRules.at(i).isEnabled) {
            // The non-const index detaches the list from the caller's, and it is reached only when
            // a rule really has to be switched on. Otherwise the returned list still shares its
            // data, which _resolveSourceDir relies on to reuse its folders.
            userRules[i].isEnabled = true;
        }
    }
    return userRules;
}

// The verdict of a preview without a rule: nothing to judge, nothing to confirm.
McpPolicyEvaluation nothingToJudge() {
    McpPolicyEvaluation evaluation;
    evaluation.allowed = true;
    evaluation.decision = QStringLiteral("allow");
    evaluation.riskLevel = QStringLiteral("low");
    evaluation.enforcementMode = QStringLiteral("enforced");
    return evaluation;
}

} // namespace

// Requested paths and rule folders both pass through here, so that _resolveSourceDir compares like
// with like.
QString ToolService::_normalizePath(const QString &path) {
    return path_rules::normalize(platform::typedPath(path));
}

QString ToolService::_buildSourceDirId(const QString &folder) {
    // The id depends on the folder alone: two rules naming the same folder get the same id, and so
    // do spellings that differ only in case. The first 16 hex digits keep 64 bits of the hash.
    const QByteArray digest =
        QCryptographicHash::hash(_normalizePath(folder).toLower().toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("workspace-") + QString::fromLatin1(digest.toHex().left(16));
}

McpToolException ToolService::_fileDoesNotExist(const QString &path) {
    return McpToolException(404, QStringLiteral("Err_FileDoesNotExist"), QStringLiteral("Target path does not exist."),
                            pathDetails(path));
}

QList<Rule> ToolService::_userRules() {
    return liveRules_.of(UserContext::instance().uid());
}

// Admits a path or throws, in a fixed order: empty path 400, missing entry 400 or 404, protected
// 403, outside every workspace 403. The folder may be null, and the file is then checked by
// itself. It is a borrowed pointer used after a possible wait, so the caller must keep the folder
// alive until the task ends. Pass protectionLoaded as true only when the watchdog has already been
// loaded.
QCoro::Task<McpWorkspaceDefinition> ToolService::_ensureWorkspaceForPath(FileHandle file, QList<Rule> userRules,
                                                                         const platform::OpenedFolder *folder,
                                                                         bool protectionLoaded) {
    const QString &path = file.path();
    if (path.isEmpty()) {
        throw McpToolException(400, QStringLiteral("Err_InvalidPath"), QStringLiteral("file_path cannot be empty."));
    }
    // Through its opened folder the entry is read once, unless a listing just found it, and its
    // kind serves the protection check.
    std::optional<platform::PathEntry::Kind> entry = file.knownKind();
    if (!entry && folder) {
        entry = file.entryKindIn(*folder, path_rules::baseName(path));
    }
    // A kind that is already known decides alone; entryExists is asked only when there is none.
    if (entry ? *entry == platform::PathEntry::Kind::missing : !entryExists(path)) {
        // Length is looked at only once the entry was not found, to tell a path refused for its
        // length (400) from one that is simply absent (404). A long path that was found goes on.
        if (platform::isRefusedAsTooLong(path)) {
            throw McpToolException(400, QStringLiteral("Err_InvalidPath"), QStringLiteral("Path too long"),
                                   pathDetails(path));
        }
        throw _fileDoesNotExist(path);
    }
    if (!protectionLoaded) {
        // Awaited before the check below, which is a plain call and cannot wait for loading
        // itself.
        co_await parts_.watchdog.ensureLoaded();
    }
    const WatchdogCheckResult protection =
        folder ? parts_.watchdog.check(file, *folder, entry) : parts_.watchdog.check(file);
    if (!protection.allowed) {
        throw McpToolException(403, QStringLiteral("Err_PermissionDenied"),
                               QStringLiteral("Target path is blocked by protection policy: ") +
                                   protection.reason.value_or(QString()),
                               pathDetails(path));
    }
    // Looked up after protection, so a protected path is refused even inside a rule's folder, and
    // the error then names the protection.
    std::optional<McpWorkspaceDefinition> workspace = _resolveSourceDir(path, userRules);
    if (!workspace) {
        throw McpToolException(403, QStringLiteral("Err_PermissionDenied"),
                               QStringLiteral("Target path is not within the authorized workspace."),
                               pathDetails(path));
    }
    co_return std::move(*workspace);
}

// Finds the workspace of a path, or nothing when no enabled rule's folder holds it. The first
// folder in rule order wins, not the deepest: with A listed before A/B, the path A/B/x belongs to
// A.
std::optional<McpWorkspaceDefinition> ToolService::_resolveSourceDir(const QString &path,
                                                                     const QList<Rule> &userRules) {
    // The same reading of the rules shares its data: the folders made for it still stand.
    if (userRules.constData() != sourceFoldersOf_.constData() || userRules.size() != sourceFoldersOf_.size()) {
        // Holding the list keeps its data alive, so the address compared above cannot be taken
        // over by a different list. Both members must change together, since sourceFolders_ is
        // valid only for the list kept here.
        sourceFoldersOf_ = userRules;
        sourceFolders_.clear();
        for (const Rule &rule : userRules) {
            if (!rule.isEnabled) {
                continue;
            }
            for (const QString &entry : rule.sourceDirs) {
                const QString folder = _normalizePath(entry);
                if (folder.isEmpty()) {
                    continue;
                }
                McpWorkspaceDefinition workspace;
                workspace.id = _buildSourceDirId(folder);
                const QString name = path_rules::baseName(folder);
                // A folder without a base name is shown by its whole path.
                workspace.displayName = name.isEmpty() ? folder : name;
                workspace.roots = {folder};
                workspace.source = QStringLiteral("rule");
                sourceFolders_.push_back({folder, std::move(workspace)});
            }
        }
    }
    // The folders are kept in normal form: the path is brought to it once.
    const QString normal = path_rules::normalize(path);
    for (const _SourceFolder &source : sourceFolders_) {
        // Equality is tested separately so that the folder itself counts as part of its workspace.
        if (normal == source.folder || path_rules::isInsideNormal(normal, source.folder)) {
            return source.workspace;
        }
    }
    return std::nullopt;
}

// Chooses a rule with whatever test the caller supplies. An empty optional means the test could
// not answer yet and the caller has to wait; a choice with a rule is a match; one with a refusal
// is an error for the caller to throw; one with neither means no uuid was given and no rule
// matched.
std::optional<ToolService::_RuleChoice> ToolService::_chooseRuleBy(const FileHandle &file,
                                                                  const std::optional<QString> &ruleUuid,
                                                                  const QList<Rule> &userRules,
                                                                  const _RuleMatch &matches) {
    const QString uuid = ruleUuid.value_or(QString()).trimmed();
    if (uuid.isEmpty()) {
        for (const Rule &rule : userRules) {
            // Without a uuid, disabled rules and those with a priority above 0 are passed over;
            // such rules can be chosen only by naming them.
            if (!rule.isEnabled || rule.priority > 0) {
                continue;
            }
            const std::optional<bool> matched = matches(rule);
            // The search stops at the first undecided rule, because order decides. If A is
            // undecided and B after it matches, taking B would be wrong should A turn out to
            // match.
            if (!matched) {
                return std::nullopt;
            }
            if (*matched) {
                return _RuleChoice{rule, std::nullopt};
            }
        }
        return _RuleChoice{std::nullopt, std::nullopt};
    }
    // A named rule is found whatever its isEnabled or priority, but it still has to match the
    // file.
    const auto given = std::find_if(userRules.cbegin(), userRules.cend(),
                                    [&uuid](const Rule &rule) { return rule.uuid == uuid; });
    if (given == userRules.cend()) {
        return _RuleChoice{std::nullopt, McpToolException(404, QStringLiteral("Err_RuleNotFound"),
                                                          QStringLiteral("Specified rule_uuid does not exist."),
                                                          ToolJson{{"rule_uuid", text(uuid)}})};
    }
    const std::optional<bool> matched = matches(*given);
    if (!matched) {
        return std::nullopt;
    }
    if (!*matched) {
        // Built key by key: most files of a batch for one rule end here.
        ToolJson details = objectWithRoom(2);
        details["rule_uuid"] = text(uuid);
        details["file_path"] = text(file.path());
        return _RuleChoice{std::nullopt, McpToolException(409, QStringLiteral("Err_RuleNotMatched"),
                                                          QStringLiteral("Specified rule does not match this file."),
                                                          std::move(details))};
    }
    return _RuleChoice{*given, std::nullopt};
}

// Tries the choice without waiting. An empty result sends the caller to _chooseRule, which starts
// afresh and keeps nothing from this attempt.
std::optional<ToolService::_RuleChoice> ToolService::_chooseRuleNow(const FileHandle &file,
                                                                   const std::optional<QString> &ruleUuid,
                                                                   const QList<Rule> &userRules) {
    return _chooseRuleBy(file, ruleUuid, userRules, [this, &file](const Rule &rule) -> std::optional<bool> {
        const std::optional<EvaluationResult> now = parts_.engine.evaluateRuleConditionsNow(rule, file);
        return now ? std::optional(now->matches) : std::nullopt;
    });
}

QCoro::Task<ToolService::_RuleChoice> ToolService::_chooseRule(FileHandle file, std::optional<QString> ruleUuid,
                                                               QList<Rule> userRules) {
    // Each rule is evaluated once: at once where it can be, else waited for, and the choice is
    // made again with what is known.
    QHash<const Rule *, bool> known;
    // Each round either ends with a choice or learns one more rule, so the loop is finite. With A
    // and B both needing a wait and only B matching: round one waits for A, round two skips A and
    // waits for B, round three returns B. The rules' addresses serve as keys, so userRules must
    // not be changed while the loop runs.
    for (;;) {
        const Rule *waiting = nullptr;
        std::optional<_RuleChoice> choice =
            _chooseRuleBy(file, ruleUuid, userRules, [&](const Rule &rule) -> std::optional<bool> {
                if (const auto found = known.constFind(&rule); found != known.cend()) {
                    return *found;
                }
                const std::optional<EvaluationResult> now = parts_.engine.evaluateRuleConditionsNow(rule, file);
                if (!now) {
                    waiting = &rule;
                    return std::nullopt;
                }
                known.insert(&rule, now->matches);
                return now->matches;
            });
        if (choice) {
            co_return std::move(*choice);
        }
        // waiting is set here, since _chooseRuleBy comes back empty only after the test above did,
        // and that test records the rule first.
        const EvaluationResult result = co_await parts_.engine.evaluateRuleConditions(*waiting, file);
        known.insert(waiting, result.matches);
    }
}

// The steps must exist before the policy can judge them. Warnings are then merged, the steps'
// first and the policy's after, with repeats dropped: a, b from steps and b, c from the policy
// give a, b, c.
QCoro::Task<ToolService::_RulePreview> ToolService::_buildRulePreview(McpExecutionConfirmations confirmations,
                                                                      FileHandle file, Rule rule, QString workspaceId) {
    _RulePreview preview;
    preview.steps = co_await _buildActionPreviewSteps(file, rule);
    preview.evaluation = parts_.policy.evaluate(confirmations, preview.steps, workspaceId);
    for (const McpActionPreviewStep &step : preview.steps) {
        preview.warnings.append(step.warnings);
    }
    preview.warnings.append(preview.evaluation.warnings);
    preview.warnings.removeDuplicates();
    co_return preview;
}

// Lists the other rules that share a source folder with the chosen one, disabled ones included and
// marked as such. Folders are compared as the rules hold them, without normalizing.
ToolJson ToolService::_existingRules(const Rule &chosen, const QList<Rule> &userRules) {
    ToolJson list = ToolJson::array();
    for (const Rule &rule : userRules) {
        const bool sharesFolder = std::any_of(rule.sourceDirs.cbegin(), rule.sourceDirs.cend(),
                                              [&](const QString &folder) { return chosen.sourceDirs.contains(folder); });
        if (rule.uuid != chosen.uuid && sharesFolder) {
            list.push_back(ToolJson{{"uuid", text(rule.uuid)}, {"name", text(rule.name)}, {"is_enabled", rule.isEnabled}});
        }
    }
    return list;
}

QCoro::Task<JsonText> ToolService::previewOperation(QString filePath, std::optional<QString> ruleUuid) {
    const FileHandle file(_normalizePath(filePath));
    const QString &path = file.path();
    // One reading of the rules serves the workspace, the choice and the list of existing rules, so
    // the parts of an answer agree even if the rules change during a wait.
    const QList<Rule> userRules = _userRules();
    // The shared pointer stays in this coroutine because _ensureWorkspaceForPath receives only the
    // raw one.
    const std::shared_ptr<const platform::OpenedFolder> folder = previewedFolder_.holding(path);
    // The list with the previewed rule switched on is used for the workspace alone; the choice
    // below works on the rules as they were read.
    const McpWorkspaceDefinition workspace =
        co_await _ensureWorkspaceForPath(file, workspaceRulesOf(userRules, ruleUuid), folder.get());
    const QString requestId = _newUuid();
    // Chosen at once where the rules read only what is known without waiting.
    std::optional<_RuleChoice> choice = _chooseRuleNow(file, ruleUuid, userRules);
    if (!choice) {
        choice = co_await _chooseRule(file, ruleUuid, userRules);
    }
    // Must come before the rule is looked at: a refusal also leaves the rule empty and would
    // otherwise be answered as "no matching rule".
    if (choice->refusal) {
        throw std::move(*choice->refusal);
    }
    const std::optional<Rule> &rule = choice->rule;

    JsonObjectText answer;
    answer.put("request_id", requestId);
    answer.put("tool_id", kPreviewTool);
    answer.put("workspace_id", workspace.id);
    answer.put("file_path", path);
    // Reached only without a uuid, as a named rule either matches or is refused. Such an answer
    // carries no matched_rule, warnings or existing_rules.
    if (!rule) {
        answer.put("matched", false);
        answer.put("allowed", true);
        answer.put("message", QStringLiteral("No matching rule found for preview."));
        answer.put("preview_steps", ToolJson::array());
        answer.put("policy", nothingToJudge().toJson());
        answer.put("timestamp", _nowIso());
        co_return std::move(answer).finish();
    }
    // The policy judges the steps as if nothing had been confirmed.
    const McpExecutionConfirmations none = McpExecutionConfirmations::none();
    const _RulePreview preview = co_await _buildRulePreview(none, file, *rule, workspace.id);
    answer.put("matched", true);
    answer.put("allowed", preview.evaluation.allowed);
    // Written at once, each part once: the rule's form as the memo keeps it, and the steps, which
    // are also the policy's operations (the steps it judged).
    answer.put("matched_rule", ruleForms_.writtenFormOf(*rule));
    const JsonText steps = writtenSteps(preview.steps);
    answer.put("preview_steps", steps);
    answer.put("warnings", preview.warnings);
    answer.put("policy", preview.evaluation.written(steps));
    answer.put("existing_rules", _existingRules(*rule, userRules));
    answer.put("timestamp", _nowIso());
    co_return std::move(answer).finish();
}

} // namespace quillmarsh
