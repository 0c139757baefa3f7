/*
 * Compiles a condition expression into postfix steps and runs them for a file. The descent goes
 * from OR terms to AND terms to names or parentheses, appending a join once both its operands are
 * read. run replays the steps on a stack of answers, taking the conditions from a list that
 * parallels the leaf steps. A ConditionError ends the reading but keeps the steps so far, which
 * run evaluates before raising it.
 */
#include "services/conditions/expression_parser.h"

#include "services/conditions/condition_error.h"
#include "services/conditions/condition_evaluator.h"

namespace quillmarsh {

namespace {

// White space as regular expressions define "\s": the Unicode space separators, the ASCII
// controls tab to carriage return, the line and paragraph separators and the byte order mark.
bool isWhitespace(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80) {
        return u == u' ' || (u >= 0x09 && u <= 0x0D);
    }
    return u == 0x2028 || u == 0x2029 || u == 0xFEFF || c.category() == QChar::Separator_Space;
}

// Looks at single UTF-16 units, so a character outside the basic plane, stored as two surrogates,
// ends a name.
bool isNameCharacter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' ||
           (u >= 0x4E00 && u <= 0x9FA5);
}

// Drops the reasons of both sides, which is why run marks them as unread when there is more than
// one step.
EvaluationResult join(const EvaluationResult &left, const EvaluationResult &right, bool conjunction) {
    if (conjunction) {
        const bool matched = left.matches && right.matches;
        return {matched, matched ? QStringLiteral("AND条件满足") : QStringLiteral("AND条件不满足")};
    }
    const bool matched = left.matches || right.matches;
    return {matched, matched ? QStringLiteral("OR条件满足") : QStringLiteral("OR条件均不满足")};
}

} // namespace

ExpressionParser::ExpressionParser(QString expression, const QHash<QString, ConditionItem> &named)
    : expression_(std::move(expression)), named_(named) {}

// For "C0 AND" the result holds one leaf step, the condition C0 and the error about the missing
// name.
CompiledExpression ExpressionParser::compile(QString expression, const QHash<QString, ConditionItem> &named) {
    ExpressionParser parser(std::move(expression), named);
    try {
        parser.read();
    } catch (const ConditionError &) {
        parser.compiled_.error = std::current_exception();
    }
    return std::move(parser.compiled_);
}

QCoro::Task<EvaluationResult> ExpressionParser::run(const CompiledExpression &compiled,
                                                    ConditionEvaluator &evaluator, const FileHandle &file) {
    std::vector<EvaluationResult> answers;
    answers.reserve(static_cast<size_t>(compiled.leaves.size()));
    // A leaf's reason is the answer only when the expression is that one leaf; joins have their own.
    const ReasonNeed need = compiled.steps.size() == 1 ? ReasonNeed::read : ReasonNeed::unread;
    auto leaf = compiled.leaves.cbegin();
    for (const CompiledExpression::Step step : compiled.steps) {
        if (step == CompiledExpression::Step::leaf) {
            const ConditionItem &condition = *leaf++;
            // An empty optional means there is no immediate answer, and the condition is then
            // awaited before the next step starts.
            std::optional<EvaluationResult> answer =
                evaluator.evaluateNow(condition, file.path(), file, need);
            if (!answer) {
                answer = co_await evaluator.evaluateLater(condition, file.path(), file);
            }
            answers.push_back(*std::move(answer));
            continue;
        }
        // The top of the stack is the right operand. "C0 OR C1 AND C2" compiles to three leaves, a
        // conjunction and a disjunction: C1 and C2 merge first, then C0 joins their result.
        const EvaluationResult right = answers.back();
        answers.pop_back();
        answers.back() = join(answers.back(), right, step == CompiledExpression::Step::conjunction);
    }
    // Must come before answers.back(), because a text that fails at its first name leaves the
    // stack empty.
    if (compiled.error) {
        std::rethrow_exception(compiled.error);
    }
    co_return answers.back();
}

void ExpressionParser::read() {
    orTerm();
    skipWhitespace();
    // orTerm stops at whatever it cannot join, so "C0 C1" ends here with "C1" in the message.
    if (position_ < expression_.size()) {
        throw ConditionError(QStringLiteral("表达式末尾有未解析内容: ") + expression_.mid(position_));
    }
}

// Taking both operands from andTerm makes AND bind tighter than OR; the loop groups a chain of ORs
// from the left.
void ExpressionParser::orTerm() {
    andTerm();
    while (takeKeyword(QLatin1String("OR"))) {
        andTerm();
        compiled_.steps.push_back(CompiledExpression::Step::disjunction);
    }
}

void ExpressionParser::andTerm() {
    primary();
    while (takeKeyword(QLatin1String("AND"))) {
        primary();
        compiled_.steps.push_back(CompiledExpression::Step::conjunction);
    }
}

void ExpressionParser::primary() {
    skipWhitespace();
    if (position_ < expression_.size() && expression_[position_] == u'(') {
        ++position_;
        if (++nesting_ > kMaxConditionNesting) {
            throw ConditionNestingError();
        }
        orTerm();
        skipWhitespace();
        if (position_ >= expression_.size() || expression_[position_] != u')') {
            throw ConditionError(QStringLiteral("缺少闭合括号"));
        }
        ++position_;
        --nesting_;
        return;
    }
    // Keywords are not reserved here: in "C0 AND OR" the last word is looked up as a condition
    // named OR.
    const qsizetype start = position_;
    while (atNameCharacter(position_)) {
        ++position_;
    }
    if (position_ == start) {
        throw ConditionError(QStringLiteral("期望条件名称或括号表达式"));
    }
    // A view into the text, so that looking a name up copies nothing.
    const QString name = QString::fromRawData(expression_.constData() + start, position_ - start);
    const auto found = named_.constFind(name);
    if (found == named_.constEnd()) {
        throw ConditionError(QStringLiteral("未知条件: ") + name);
    }
    // A name used twice is appended twice, which keeps one entry per leaf step for the iterator in
    // run.
    compiled_.leaves.append(*found);
    compiled_.steps.push_back(CompiledExpression::Step::leaf);
}

void ExpressionParser::skipWhitespace() {
    while (position_ < expression_.size() && isWhitespace(expression_[position_])) {
        ++position_;
    }
}

// A keyword in any case, and only as a whole word: "ORDER" is a name, not "OR" + "DER".
bool ExpressionParser::takeKeyword(QLatin1String keyword) {
    skipWhitespace();
    const QStringView rest = QStringView(expression_).mid(position_);
    // The end of the text counts as no name character, so a keyword may stand last, and "AND("
    // matches without a space.
    if (!rest.startsWith(keyword, Qt::CaseInsensitive) || atNameCharacter(position_ + keyword.size())) {
        return false;
    }
    position_ += keyword.size();
    return true;
}

bool ExpressionParser::atNameCharacter(qsizetype at) const {
    return at < expression_.size() && isNameCharacter(expression_[at]);
}

} // namespace quillmarsh
