// Any text read as a rule's condition tree, and so as its expression: never crashes. A tree the
// reader refuses throws ConditionError, as documented.
#include "services/conditions/condition_error.h"
#include "services/conditions/condition_evaluator.h"
#include "services/conditions/condition_tree.h"

#include <cstddef>
#include <cstdint>

namespace quillmarsh {

// The harness reads trees and never evaluates one: the evaluator's two entry points stand in
// here, so that the target need not link every condition kind.
std::optional<EvaluationResult> ConditionEvaluator::evaluateNow(const ConditionItem &, const QString &,
                                                                const FileHandle &, ReasonNeed) {
    return std::nullopt;
}

QCoro::Task<EvaluationResult> ConditionEvaluator::evaluateLater(ConditionItem, QString, const FileHandle &) {
    co_return EvaluationResult(false, QString());
}

} // namespace quillmarsh

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const quillmarsh::RuleMatchMode mode : {quillmarsh::RuleMatchMode::all, quillmarsh::RuleMatchMode::any}) {
        try {
            (void)quillmarsh::buildConditionTree(text, mode);
        } catch (const quillmarsh::ConditionError &) {
        }
    }
    return 0;
}
