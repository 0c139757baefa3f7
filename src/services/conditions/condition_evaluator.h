#pragma once

#include "data/models/condition_item.h"
#include "data/models/enums/stored_enums.h"
#include "data/models/evaluation_result.h"
#include "platform/date_time.h"
#include "services/conditions/condition_tree.h"
#include "services/conditions/file_handle.h"
#include "services/conditions/reason_need.h"
#include "services/conditions/recent_answers.h"
#include "services/conditions/result_cache.h"

#include <QHash>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace quillmarsh {

// Decides whether one file satisfies a rule's conditions: the flat chain, or the condition tree
// written as an expression over its leaves. Keeps each leaf's answer for a file for 60 seconds,
// so several rules or runs within a minute read a file once. Not shared: the rule engine and the
// tool service each hold their own. Expected outcomes are answers (matches false with a reason),
// never errors. All calls come from the one event loop.
class ConditionEvaluator {
public:
    using Clock = std::function<DateTime()>;

    ConditionEvaluator();
    // `useCache` false evaluates every leaf afresh; `clock` gives the current local time.
    ConditionEvaluator(bool useCache, Clock clock);

    // One condition on one file; `file` is the handle of `path` and must outlive the call.
    // Served from the cache while fresh; a missing file answers "文件不存在" and is not cached.
    QCoro::Task<EvaluationResult> evaluate(ConditionItem condition, QString path, const FileHandle &file);

    // The flat list joined by the mode, in order, stopping at the first answer that decides.
    QCoro::Task<EvaluationResult> evaluateChain(QList<ConditionItem> conditions, RuleMatchMode mode,
                                                QString path, int depth = 0);
    // The same on a handle the caller shares among several evaluations of one file (the rules of
    // one event), so that the file's status is read once.
    QCoro::Task<EvaluationResult> evaluateChain(QList<ConditionItem> conditions, RuleMatchMode mode,
                                                FileHandle file, int depth = 0);

    // The same answered at once, without a coroutine, when no leaf has to read the file's content;
    // absent otherwise (evaluateChain then gives the answer).
    std::optional<EvaluationResult> evaluateChainNow(const QList<ConditionItem> &conditions, RuleMatchMode mode,
                                                     const FileHandle &file);

    // The condition tree text (a JSON array of leaves and groups), its root joined by the mode.
    // Throws ConditionError for a group whose items are not an array of objects.
    QCoro::Task<EvaluationResult> evaluateFromConditionsJson(QString conditionsJson, QString path,
                                                             RuleMatchMode mode);
    QCoro::Task<EvaluationResult> evaluateFromConditionsJson(QString conditionsJson, FileHandle file,
                                                             RuleMatchMode mode);

    // The same answered at once when the tree has no groups and no leaf has to read the file's
    // content (an undecodable or too deeply nested text is answered at once too); absent
    // otherwise.
    std::optional<EvaluationResult> evaluateFromConditionsJsonNow(const QString &conditionsJson,
                                                                  const FileHandle &file, RuleMatchMode mode);

    // An expression over named conditions, such as "C0 AND (C1 OR C2)".
    QCoro::Task<EvaluationResult> evaluateExpression(QString expression, QHash<QString, ConditionItem> named,
                                                     QString path, int depth);

    // Drops stale entries, then keeps the newest 250 when more than 500 remain.
    void cleanExpiredCache();
    qsizetype cacheSize() const { return cache_.size(); }

private:
    friend class ExpressionParser;

    static bool isFresh(const DateTime &cachedAt, const DateTime &now);
    void cleanExpiredCache(const DateTime &now);
    // The answer when it can be given without waiting: from the cache, for a missing file, or
    // for every kind but the content kind, which evaluateLater reads off the event loop. With the
    // cache on, every reason is written: a cached answer may later be served to anyone.
    std::optional<EvaluationResult> evaluateNow(const ConditionItem &condition, const QString &path,
                                                const FileHandle &file, ReasonNeed need = ReasonNeed::read);
    // Where a chain stands: decided (with its answer), or waiting on the leaf at `next`, whose
    // answer needs a read off the event loop.
    struct ChainProgress {
        std::optional<EvaluationResult> decided;
        qsizetype next = 0;
    };
    ChainProgress startChain(const QList<ConditionItem> &conditions, RuleMatchMode mode, const FileHandle &file,
                             int depth);
    // Answers leaves from `from` on while they can be answered at once.
    ChainProgress advanceChain(const QList<ConditionItem> &conditions, RuleMatchMode mode, const FileHandle &file,
                               qsizetype from);
    // The chain's answer once this leaf decides it under the mode.
    static std::optional<EvaluationResult> decision(const EvaluationResult &leaf, RuleMatchMode mode);
    QCoro::Task<EvaluationResult> evaluateLater(ConditionItem condition, QString path,
                                                const FileHandle &file);
    // Keeps the result as of `now` (with the cache on) and gives it back.
    EvaluationResult remember(const ResultCache::Key &key, EvaluationResult result, const DateTime &now);
    std::shared_ptr<const ConditionTree> treeOf(const QString &conditionsJson, RuleMatchMode mode);
    QCoro::Task<EvaluationResult> evaluateCompiled(std::shared_ptr<const CompiledExpression> compiled,
                                                   FileHandle file, int depth);

    bool useCache_ = true;
    Clock clock_;
    ResultCache cache_;
    // Rules repeat their tree for every file; each text is read once per match mode.
    std::array<RecentAnswers<std::shared_ptr<const ConditionTree>, 64>, 2> trees_;
};

} // namespace quillmarsh
