/*
 * Fills both placeholders in one arg() call, so a "%1" inside the reason stays literal.
 */
#include "data/models/evaluation_result.h"

namespace quillmarsh {

QString EvaluationResult::toString() const {
    return QStringLiteral("EvaluationResult(matches: %1, reason: %2)")
        .arg(matches ? QStringLiteral("true") : QStringLiteral("false"), reason);
}

} // namespace quillmarsh
