/*
 * Decides whether the planned steps of a run may execute, and remembers recent moves and renames
 * to catch their reversal. A caller evaluates the steps, passes the result to assertExecutable,
 * which throws on a denial, and after the run hands the steps to recordExecution. The memory is a
 * hash of records, a list of their keys in insertion order and a queue of recordings in time
 * order; stamps tell which queue entry still speaks for a record. These three have to change
 * together, and no lock guards them, so calls on one engine must not overlap.
 */
#include "services/tools/safety_policy_engine.h"

#include "services/tool_models/mcp_tool_exception.h"
#include "services/tools/tool_json_text.h"

#include <QStringBuilder>

#include <chrono>

namespace quillmarsh {

namespace {

using Flag = McpExecutionConfirmations::Flag;
using tool_text::textList;

// The mode is only reported: whether a match denies is decided by the code that adds it. The
// category does count, since evaluate looks for "policy" when it sets requiresConfirmation. The
// texts are read as Latin-1, so they must stay within it.
struct PolicyRule {
    const char *id;
    const char *category;
    const char *mode;
    const char *summary;
};

const PolicyRule kBreaker{"reverse-relocate-circuit-breaker", "execution", "deny",
                          "Reverse relocate operation detected within 5 seconds."};
const PolicyRule kOverwrite{"overwrite-write-confirmation", "policy", "deny",
                            "Target file will be overwritten."};
const PolicyRule kCrossVolume{"cross-volume-move-confirmation", "policy", "deny",
                              "This operation will trigger a cross-volume move."};
const PolicyRule kDestructive{"destructive-action-confirmation", "policy", "deny",
                              "This action contains irreversible or high-side-effect semantics."};
const PolicyRule kPermanentDelete{"permanent-delete-confirmation", "policy", "deny",
                                  "This request is for permanent deletion."};
// The summary is empty because review() supplies one of two texts, depending on the grant.
const PolicyRule kRecycleFallback{"recycle-delete-fallback-default-breaker", "execution", "review", ""};

const QString kRecycleFallbackAllowed =
    QStringLiteral("Recycle failure fallback to permanent delete is allowed.");
const QString kRecycleFallbackBlocks =
    QStringLiteral("Recycle failure will block by default; silent permanent delete will not occur.");
const QString kRecycleFallbackWarning = QStringLiteral(
    "Recycle failure fallback to permanent delete is explicitly allowed; use this capability with caution.");

McpPolicyRuleMatch matchOf(const PolicyRule &rule, const QString &outcome, const QString &summary) {
    McpPolicyRuleMatch match;
    match.id = QString::fromLatin1(rule.id);
    match.category = QString::fromLatin1(rule.category);
    match.mode = QString::fromLatin1(rule.mode);
    match.outcome = outcome;
    match.summary = summary;
    return match;
}

// The state one evaluation collects over the steps.
struct Verdict {
    // Borrowed from the caller of evaluate, so a verdict must not outlive that call.
    const McpExecutionConfirmations &confirmations;
    std::vector<McpPolicyRuleMatch> matches;
    QStringList missingFlags;
    QStringList warnings;

    // The match is added either way, so the answer also shows which risks were acknowledged. Only
    // a flag that was not granted goes on the missing list, and that list is what later denies the
    // run.
    void guard(const PolicyRule &rule, Flag flag) {
        const bool granted = confirmations.granted(flag);
        matches.push_back(matchOf(rule,
                                  granted ? QStringLiteral("acknowledged") : QStringLiteral("triggered"),
                                  QString::fromLatin1(rule.summary)));
        if (!granted) {
            missingFlags.append(McpExecutionConfirmations::keyOf(flag));
        }
    }

    // Adds no missing flag, so it cannot deny a run by itself. Granting the fallback brings a
    // warning, while withholding it only changes the outcome and the summary.
    void review() {
        const bool granted = confirmations.allow_recycle_fallback;
        matches.push_back(matchOf(kRecycleFallback,
                                  granted ? QStringLiteral("acknowledged") : QStringLiteral("triggered"),
                                  granted ? kRecycleFallbackAllowed : kRecycleFallbackBlocks));
        if (granted) {
            warnings.append(kRecycleFallbackWarning);
        }
    }

    // The checks are independent and one step can meet several. A step that overwrites a file on
    // another volume, with no other mark, leaves three matches: overwrite, cross-volume and the
    // recycle review. Without grants, two flags are missing.
    void judge(const McpActionPreviewStep &step) {
        if (step.willOverwrite) {
            guard(kOverwrite, Flag::allowOverwrite);
        }
        if (step.isCrossVolume) {
            guard(kCrossVolume, Flag::allowCrossVolume);
        }
        if (step.isDestructive) {
            guard(kDestructive, Flag::allowDestructive);
        }
        if (step.deleteMode == QStringLiteral("permanent")) {
            guard(kPermanentDelete, Flag::allowPermanentDelete);
        }
        if (step.deleteMode == QStringLiteral("recycle") || step.willOverwrite) {
            review();
        }
    }
};

McpPolicyEvaluation baseEvaluation(const std::vector<McpActionPreviewStep> &steps) {
    McpPolicyEvaluation evaluation;
    evaluation.enforcementMode = QStringLiteral("enforced");
    evaluation.operations = steps;
    return evaluation;
}

// Changes just the three fields of the decision, so matches and warnings already filled in
// survive.
McpPolicyEvaluation denial(McpPolicyEvaluation evaluation) {
    evaluation.allowed = false;
    evaluation.decision = QStringLiteral("deny");
    evaluation.riskLevel = QStringLiteral("blocked");
    return evaluation;
}

// Asking a JSON value of another type for a string would throw. An empty text instead lets
// assertExecutable fall back to its defaults.
QString textOf(const ToolJson &value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

} // namespace

// The monotonic clock decides what is still in the window; the wall clock only supplies the
// timestamp shown when the breaker trips.
SafetyPolicyEngine::SafetyPolicyEngine(MonotonicClock monotonic, WallClock wall)
    : monotonic_(std::move(monotonic)), wall_(std::move(wall)) {}

SafetyPolicyEngine &SafetyPolicyEngine::instance() {
    // Built on the first call; the language makes that initialization happen once even if several
    // threads arrive together.
    static SafetyPolicyEngine engine;
    return engine;
}

// The clock's starting point is arbitrary, so only differences between two readings mean anything.
int64_t SafetyPolicyEngine::steadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

McpPolicyEvaluation SafetyPolicyEngine::evaluate(const McpExecutionConfirmations &confirmations,
                                                 const std::vector<McpActionPreviewStep> &steps,
                                                 const QString &workspaceId) {
    // Has to run before the lookup below, which does not check a record's age itself.
    _pruneState();
    Verdict verdict{confirmations, {}, {}, {}};
    for (const McpActionPreviewStep &step : steps) {
        // One reversing step refuses the whole run, whatever was granted, and the matches gathered
        // from earlier steps are left out. Steps are compared with recorded runs, not with each
        // other.
        if (const _RecordedRelocateOperation *record = _findInverseRelocation(step, workspaceId)) {
            return _circuitOpen(*record, steps);
        }
        verdict.judge(step);
    }
    // Flags and warnings are named once each, while matches stay one per step: ten overwriting
    // steps without a grant leave ten overwrite matches but a single missing flag.
    verdict.missingFlags.removeDuplicates();
    verdict.warnings.removeDuplicates();

    McpPolicyEvaluation evaluation = baseEvaluation(steps);
    evaluation.matchedRules = verdict.matches;
    evaluation.warnings = verdict.warnings;
    if (!verdict.missingFlags.isEmpty()) {
        evaluation = denial(std::move(evaluation));
        // Tells the caller that granting the listed flags can lift this denial. The breaker's
        // denial sets neither field, as no flag lifts it.
        evaluation.requiresConfirmation = true;
        evaluation.requiredFlags = verdict.missingFlags;
        ToolJson details = ToolJson::object();
        details["missing_flags"] = textList(verdict.missingFlags);
        details["rule_set_version"] = kRuleSetVersion.toStdString();
        evaluation.reason = ToolJson{
            {"code", "Err_PolicyDenied"},
            {"message",
             "This request contains high-risk actions and requires explicit confirmation to proceed."},
            {"details", details}};
        return evaluation;
    }
    evaluation.allowed = true;
    evaluation.decision = QStringLiteral("allow");
    evaluation.riskLevel = _deriveRiskLevel(steps);
    // On an allowed run this says that a step needed a confirmation and had it. A recycle review
    // alone does not count, since its category is "execution".
    for (const McpPolicyRuleMatch &match : evaluation.matchedRules) {
        evaluation.requiresConfirmation = evaluation.requiresConfirmation || match.category == "policy";
    }
    return evaluation;
}

// The record still belongs to the hash, so its values are copied into the answer here, before any
// later call can drop it.
McpPolicyEvaluation SafetyPolicyEngine::_circuitOpen(const _RecordedRelocateOperation &record,
                                                     const std::vector<McpActionPreviewStep> &steps) const {
    McpPolicyRuleMatch breaker =
        matchOf(kBreaker, QStringLiteral("tripped"), QString::fromLatin1(kBreaker.summary));
    breaker.details["previous_request_id"] = record.requestId.toStdString();
    breaker.details["previous_timestamp"] = record.recordedAt.toUtc().toIso8601String().toStdString();
    breaker.details["old_path"] = record.oldPath.toStdString();
    breaker.details["new_path"] = record.newPath.toStdString();

    McpPolicyEvaluation evaluation = denial(baseEvaluation(steps));
    evaluation.matchedRules = {breaker};
    ToolJson details = ToolJson::object();
    details["rule_id"] = kBreaker.id;
    details["rule_set_version"] = kRuleSetVersion.toStdString();
    evaluation.reason =
        ToolJson{{"code", "Err_PolicyCircuitOpen"},
                 {"message", "Reverse move/rename operation detected within a short time window, "
                             "local circuit breaker tripped."},
                 {"details", details}};
    return evaluation;
}

void SafetyPolicyEngine::assertExecutable(const McpPolicyEvaluation &evaluation) const {
    if (evaluation.allowed) {
        return;
    }
    // A denial without a reason becomes an empty object, so the default code and message below
    // apply.
    const ToolJson reason = evaluation.reason.value_or(ToolJson::object());
    // The key is checked first because reading a missing key from a const JSON object is
    // undefined.
    const QString code = reason.is_object() && reason.contains("code") ? textOf(reason["code"]) : QString();
    const QString message =
        reason.is_object() && reason.contains("message") ? textOf(reason["message"]) : QString();
    ToolJson details = ToolJson::object();
    details["policy"] = evaluation.toJson();
    if (reason.is_object() && reason.contains("details") && reason["details"].is_object()) {
        // The reason's details are laid beside the policy at the top level, so missing_flags or
        // rule_id can be read without digging into the evaluation. An equal key would replace the
        // one already there.
        for (const auto &[key, value] : reason["details"].items()) {
            details[key] = value;
        }
    }
    throw McpToolException(
        403, code.isEmpty() ? QStringLiteral("Err_PolicyDenied") : code,
        message.isEmpty() ? QStringLiteral("Action rejected by local policy engine.") : message, details);
}

void SafetyPolicyEngine::recordExecution(const std::vector<McpActionPreviewStep> &steps,
                                         const QString &requestId, const QString &workspaceId) {
    _pruneState();
    for (const McpActionPreviewStep &step : steps) {
        // Past this check the step is known to have a target, so it may be dereferenced below.
        if (!_isRelocation(step)) {
            continue;
        }
        const QString key = _buildRelocationKey(workspaceId, step.sourcePath, *step.targetPath);
        auto found = relocations_.find(key);
        // A new key gets its list entry at once, so hash and list stay in step. A known key keeps
        // the entry it has.
        if (found == relocations_.end()) {
            found = relocations_.insert(key, {});
            found->orderPosition = relocationOrder_.insert(relocationOrder_.end(), key);
        }
        const int64_t now = monotonic_();
        // The new stamp makes earlier recordings of the same key stale without searching the queue
        // for them.
        const uint64_t stamp = nextStamp_++;
        // The record is replaced as a whole next, so its place in the list has to be carried over;
        // _remove needs it to erase the entry.
        const auto position = found->orderPosition;
        *found = {requestId, step.sourcePath, *step.targetPath, now, wall_(), stamp, position};
        recordings_.push_back({key, stamp, now});
    }
    // Drops the oldest keys beyond 128: a run of 130 different moves on an empty engine loses the
    // first two.
    while (relocationOrder_.size() > size_t(kMaxRelocationRecords)) {
        _remove(relocationOrder_.front());
    }
    _compactRecordings();
}

// Does not prune, so a record past the window still counts until the next evaluate or
// recordExecution. Case is ignored, as in the key.
bool SafetyPolicyEngine::hasRelocation(const QString &workspaceId, const QString &oldPath,
                                       const QString &newPath) const {
    return relocations_.contains(_buildRelocationKey(workspaceId, oldPath, newPath));
}

void SafetyPolicyEngine::_pruneState() {
    // A record exactly 5000 ms old is kept: recorded at 1000, it stays at 6000 and goes at 6001.
    const int64_t cutoff = monotonic_() - kRelocationWindowMs;
    while (!recordings_.empty() && recordings_.front().recordedAtMs < cutoff) {
        const _Recording oldest = std::move(recordings_.front());
        recordings_.pop_front();
        const auto found = relocations_.constFind(oldest.key);
        // Only the latest recording of a key may remove it. A move recorded at 0 and again at 3000
        // loses its first recording at 5001, but its stamp is the older one, so the record stays
        // until 8000 has passed.
        if (found != relocations_.constEnd() && found->stamp == oldest.stamp) {
            _remove(oldest.key);
        }
    }
}

void SafetyPolicyEngine::_remove(const QString &key) {
    const auto found = relocations_.find(key);
    if (found != relocations_.end()) {
        // The key may be a reference to this very list entry, as when recordExecution passes
        // front(). It must not be read after this line; the hash entry is erased through the
        // iterator instead.
        relocationOrder_.erase(found->orderPosition);
        relocations_.erase(found);
    }
}

// Stale recordings leave the front only as they age; when they pile up, only the live ones,
// one per kept record, are kept.
void SafetyPolicyEngine::_compactRecordings() {
    // Waits for more than 512 recordings, so the full sweep is rare. It runs after the record
    // limit is applied, so at most 128 remain.
    if (recordings_.size() <= size_t(4 * kMaxRelocationRecords)) {
        return;
    }
    // The survivors keep their order, which pruning from the front relies on.
    std::erase_if(recordings_, [this](const _Recording &recording) {
        const auto found = relocations_.constFind(recording.key);
        return found == relocations_.constEnd() || found->stamp != recording.stamp;
    });
}

// A move from C:/In/a.txt to D:/Out/a.txt in workspace W gives w::c:/in/a.txt=>d:/out/a.txt. The
// direction is part of the key, so the way back has a key of its own.
QString SafetyPolicyEngine::_buildRelocationKey(const QString &workspaceId, const QString &oldPath,
                                                const QString &newPath) {
    // Joined, then lowered in place: one string where lowering each part made four.
    QString key = workspaceId % u"::" % oldPath % u"=>" % newPath;
    return std::move(key).toLower();
}

// Copies, deletions and steps without a target or with an unchanged one neither arm the breaker
// nor trip it.
bool SafetyPolicyEngine::_isRelocation(const McpActionPreviewStep &step) {
    return (step.actionType == QStringLiteral("moveFile") ||
            step.actionType == QStringLiteral("renameFile")) &&
           step.targetPath && *step.targetPath != step.sourcePath;
}

const SafetyPolicyEngine::_RecordedRelocateOperation *
SafetyPolicyEngine::_findInverseRelocation(const McpActionPreviewStep &step,
                                           const QString &workspaceId) const {
    // Most requests meet an empty table: no key is made for it.
    if (relocations_.isEmpty() || !_isRelocation(step)) {
        return nullptr;
    }
    // The paths are swapped: a step from B to A looks for a recorded move from A to B. The pointer
    // returned leads into the hash and holds only until the records change.
    const auto found =
        relocations_.constFind(_buildRelocationKey(workspaceId, *step.targetPath, step.sourcePath));
    return found == relocations_.constEnd() ? nullptr : &found.value();
}

// Used for allowed runs. A single marked step decides: nine plain moves and one across volumes are
// high, ten plain moves are medium, and no steps at all are low.
QString SafetyPolicyEngine::_deriveRiskLevel(const std::vector<McpActionPreviewStep> &steps) {
    if (steps.empty()) {
        return QStringLiteral("low");
    }
    for (const McpActionPreviewStep &step : steps) {
        if (step.willOverwrite || step.isCrossVolume || step.isDestructive) {
            return QStringLiteral("high");
        }
    }
    return QStringLiteral("medium");
}

} // namespace quillmarsh
