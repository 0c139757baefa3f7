#include "services/conditions/expression_parser.h"

#include "services/conditions/condition_error.h"
#include "services/conditions/condition_evaluator.h"

namespace quillmarsh {

namespace {

// White space as regular expressions define "\s": the Unicode space separators, the ASCII
// controls tab to carriage return, the line and paragraph separators and the byte order mark.
bool isWhitespace(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0D) || u == 0x2028 || u == 0x2029 || u == 0xFEFF ||
           c.category() == QChar::Separator_Space;
}

bool isNameCharacter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' ||
           (u >= 0x4E00 && u <= 0x9FA5);
}

} // namespace

ExpressionParser::ExpressionParser(QString expression, const QHash<QString, ConditionItem> &named,
                                   ConditionEvaluator &evaluator, const FileHandle &file)
    : expression_(std::move(expression)), named_(named), evaluator_(evaluator), file_(file) {}

QCoro::Task<EvaluationResult> ExpressionParser::parse() {
    EvaluationResult result = co_await orTerm();
    skipWhitespace();
    if (position_ < expression_.size()) {
        throw ConditionError(QStringLiteral("表达式末尾有未解析内容: ") + expression_.mid(position_));
    }
    co_return result;
}

QCoro::Task<EvaluationResult> ExpressionParser::orTerm() {
    EvaluationResult left = co_await andTerm();
    while (takeKeyword(QLatin1String("OR"))) {
        const EvaluationResult right = co_await andTerm();
        const bool matched = left.matches || right.matches;
        left = EvaluationResult(matched, matched ? QStringLiteral("OR条件满足") : QStringLiteral("OR条件均不满足"));
    }
    co_return left;
}

QCoro::Task<EvaluationResult> ExpressionParser::andTerm() {
    EvaluationResult left = co_await primary();
    while (takeKeyword(QLatin1String("AND"))) {
        const EvaluationResult right = co_await primary();
        const bool matched = left.matches && right.matches;
        left = EvaluationResult(matched, matched ? QStringLiteral("AND条件满足") : QStringLiteral("AND条件不满足"));
    }
    co_return left;
}

QCoro::Task<EvaluationResult> ExpressionParser::primary() {
    skipWhitespace();
    if (position_ < expression_.size() && expression_[position_] == u'(') {
        ++position_;
        if (++nesting_ > kMaxConditionNesting) {
            throw ConditionNestingError();
        }
        EvaluationResult inner = co_await orTerm();
        skipWhitespace();
        if (position_ >= expression_.size() || expression_[position_] != u')') {
            throw ConditionError(QStringLiteral("缺少闭合括号"));
        }
        ++position_;
        --nesting_;
        co_return inner;
    }
    const qsizetype start = position_;
    while (atNameCharacter(position_)) {
        ++position_;
    }
    if (position_ == start) {
        throw ConditionError(QStringLiteral("期望条件名称或括号表达式"));
    }
    const QString name = expression_.mid(start, position_ - start);
    const auto found = named_.constFind(name);
    if (found == named_.constEnd()) {
        throw ConditionError(QStringLiteral("未知条件: ") + name);
    }
    co_return co_await evaluator_.evaluate(*found, file_.path(), file_);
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
