#pragma once

#include "data/models/condition_item.h"
#include "data/models/evaluation_result.h"
#include "services/conditions/file_handle.h"

#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <vector>

namespace quillmarsh {

class ConditionEvaluator;

// An expression read into postfix steps: a leaf pushes its condition's answer, a join combines
// the last two answers. An error in the text is kept and raised once the leaves before it have
// been evaluated.
struct CompiledExpression {
    enum class Step { leaf, conjunction, disjunction };
    std::vector<Step> steps;
    QList<ConditionItem> leaves;
    std::exception_ptr error;
};

// Reads a condition expression by recursive descent:
//   expression = or-term END;  or-term = and-term { "OR" and-term };
//   and-term = primary { "AND" primary };  primary = "(" or-term ")" | name.
// Keywords ignore case; names ([a-zA-Z0-9_] and CJK ideographs) are looked up exactly. Both
// sides of AND and OR are always evaluated, so every name is evaluated, left to right; an error
// in the text is raised after the names before it were evaluated, exactly as if each name were
// evaluated the moment it is read. Reading is kept apart from evaluating so that a rule's tree
// is read once for all the files it is tested on.
class ExpressionParser {
public:
    // Reads the text; a fault of the text is kept in `error`, never thrown.
    static CompiledExpression compile(QString expression, const QHash<QString, ConditionItem> &named);

    // Evaluates what compile read; the arguments must outlive the task. Throws ConditionError
    // with the parser's message, ConditionNestingError beyond kMaxConditionNesting parentheses,
    // and whatever a condition's own evaluation throws.
    static QCoro::Task<EvaluationResult> run(const CompiledExpression &compiled,
                                             ConditionEvaluator &evaluator, const FileHandle &file);

private:
    ExpressionParser(QString expression, const QHash<QString, ConditionItem> &named);

    void read();
    void orTerm();
    void andTerm();
    void primary();

    void skipWhitespace();
    bool takeKeyword(QLatin1String keyword);
    bool atNameCharacter(qsizetype at) const;

    QString expression_;
    qsizetype position_ = 0;
    int nesting_ = 0;
    CompiledExpression compiled_;
    const QHash<QString, ConditionItem> &named_;
};

} // namespace quillmarsh
