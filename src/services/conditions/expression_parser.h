#pragma once

#include "data/models/condition_item.h"
#include "data/models/evaluation_result.h"
#include "services/conditions/file_handle.h"

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

namespace quillmarsh {

class ConditionEvaluator;

// Evaluates a condition expression while parsing it, by recursive descent:
//   expression = or-term END;  or-term = and-term { "OR" and-term };
//   and-term = primary { "AND" primary };  primary = "(" or-term ")" | name.
// Keywords ignore case; names ([a-zA-Z0-9_] and CJK ideographs) are looked up exactly. Both
// sides of AND and OR are always evaluated. One parser per evaluation; the map, the evaluator
// and the file must outlive it.
class ExpressionParser {
public:
    ExpressionParser(QString expression, const QHash<QString, ConditionItem> &named, ConditionEvaluator &evaluator,
                     const FileHandle &file);

    // Throws ConditionError with the parser's message, ConditionNestingError beyond
    // kMaxConditionNesting parentheses, and whatever a condition's own evaluation throws.
    QCoro::Task<EvaluationResult> parse();

private:
    QCoro::Task<EvaluationResult> orTerm();
    QCoro::Task<EvaluationResult> andTerm();
    QCoro::Task<EvaluationResult> primary();

    void skipWhitespace();
    bool takeKeyword(QLatin1String keyword);
    bool atNameCharacter(qsizetype at) const;

    QString expression_;
    qsizetype position_ = 0;
    int nesting_ = 0;
    const QHash<QString, ConditionItem> &named_;
    ConditionEvaluator &evaluator_;
    const FileHandle &file_;
};

} // namespace quillmarsh
