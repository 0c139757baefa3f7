#pragma once

#include "platform/date_time.h"
#include "services/actions/mcp_execution_confirmations.h"
#include "services/tool_models/tool_records.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <optional>
#include <vector>

namespace quillmarsh {

// Judges the planned steps of one rule run against the confirmations a request grants, and
// remembers the moves and renames executed requests performed, so that moving a file straight
// back within 5 seconds is refused whatever the request grants.
class SafetyPolicyEngine {
public:
    // Milliseconds on a clock that never steps back or jumps with the wall clock.
    using MonotonicClock = std::function<int64_t()>;
    using WallClock = std::function<DateTime()>;

    static constexpr int kMaxRelocationRecords = 128;
    static constexpr int64_t kRelocationWindowMs = 5000;
    static inline const QString kRuleSetVersion = QStringLiteral("mcp-policy-v1");

    explicit SafetyPolicyEngine(MonotonicClock monotonic = steadyMilliseconds,
                                WallClock wall = &DateTime::now);
    // The process-wide engine.
    static SafetyPolicyEngine &instance();
    static int64_t steadyMilliseconds();

    // Never raises; changes the state only by dropping records older than 5 seconds.
    McpPolicyEvaluation evaluate(const McpExecutionConfirmations &confirmations,
                                 const std::vector<McpActionPreviewStep> &steps, const QString &workspaceId);
    // Raises the 403 McpToolException of a denying evaluation.
    void assertExecutable(const McpPolicyEvaluation &evaluation) const;
    // Arms the reverse-relocation breaker with the moves and renames of a successful run.
    void recordExecution(const std::vector<McpActionPreviewStep> &steps, const QString &requestId,
                         const QString &workspaceId);

    int relocationCount() const { return static_cast<int>(relocationOrder_.size()); }
    bool hasRelocation(const QString &workspaceId, const QString &oldPath, const QString &newPath) const;

private:
    struct _RecordedRelocateOperation {
        QString requestId;
        QString oldPath;
        QString newPath;
        int64_t recordedAtMs = 0;
        DateTime recordedAt;
        // Which recording of the key this is, and the key's place in the insertion order.
        uint64_t stamp = 0;
        std::list<QString>::iterator orderPosition;
    };
    // One recording in the order of time; stale once its key was recorded again or dropped.
    struct _Recording {
        QString key;
        uint64_t stamp = 0;
        int64_t recordedAtMs = 0;
    };

    void _pruneState();
    void _remove(const QString &key);
    void _compactRecordings();
    // Lower-cased on purpose: ignoring case here can only refuse more.
    static QString _buildRelocationKey(const QString &workspaceId, const QString &oldPath,
                                       const QString &newPath);
    static bool _isRelocation(const McpActionPreviewStep &step);
    const _RecordedRelocateOperation *_findInverseRelocation(const McpActionPreviewStep &step,
                                                             const QString &workspaceId) const;
    McpPolicyEvaluation _circuitOpen(const _RecordedRelocateOperation &record,
                                     const std::vector<McpActionPreviewStep> &steps) const;
    static QString _deriveRiskLevel(const std::vector<McpActionPreviewStep> &steps);

    MonotonicClock monotonic_;
    WallClock wall_;
    // Insertion order of the keys; a key stored again keeps its place.
    std::list<QString> relocationOrder_;
    QHash<QString, _RecordedRelocateOperation> relocations_;
    // Every recording oldest first (the monotonic clock never steps back), so that pruning stops
    // at the first one still in the window: a run of many files pays once per record.
    std::deque<_Recording> recordings_;
    uint64_t nextStamp_ = 1;
};

} // namespace quillmarsh
