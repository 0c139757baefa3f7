/*
 * Answers whether a file meets a rule's conditions, without suspending as long as it can. A leaf
 * first goes to evaluateNow, which tries the cache and then the file and comes back empty for a
 * content match, which evaluateLater awaits. Chains repeat this leaf by leaf until one decides;
 * trees with groups run as a compiled expression through ExpressionParser, which is handed this
 * evaluator. Leaf results and parsed trees are kept per instance, so work done for one rule serves
 * the next.
 */
#include "services/conditions/condition_evaluator.h"

#include "services/conditions/condition_error.h"
#include "services/conditions/content_keywords.h"
#include "services/conditions/expression_parser.h"
#include "services/conditions/file_conditions.h"
#include "services/conditions/path_conditions.h"



namespace quillmarsh {

namespace {

constexpr int64_t kFreshSeconds = 60;
// The gap between the two limits keeps trimming rare: 501 entries are cut to 250, and 251 more
// must arrive before the next cut.
constexpr qsizetype kCacheTrimAbove = 500;
constexpr qsizetype kCacheTrimTo = 250;

// A key is made for every leaf on every file: it shares the leaf's value and the path.
ResultCache::Key cacheKey(const ConditionItem &condition, const QString &path) {
    return {condition.type, condition.operator_, condition.value.value_or(QString()), path};
}

EvaluationResult fileMissing() {
    return {false, QStringLiteral("文件不存在")};
}

// Whether the file is there as far as the condition asks: one on the name or path takes a scan's
// listing for it, every other reads the file's status.
bool isThereFor(const FileHandle &file, ConditionType type) {
    switch (type) {
    case ConditionType::fileNameMatch:
    case ConditionType::extensionFilter:
    case ConditionType::pathExclude:
        return file.exists();
    default:
        return file.status().has_value();
    }
}

} // namespace

ConditionEvaluator::ConditionEvaluator() : ConditionEvaluator(true, &DateTime::now) {}

ConditionEvaluator::ConditionEvaluator(bool useCache, Clock clock)
    : useCache_(useCache), clock_(std::move(clock)) {}

// The division drops the fraction, so an entry aged 60,999,999 microseconds counts as 60 seconds
// and is fresh, while one aged 61,000,000 is stale.
bool ConditionEvaluator::isFresh(const DateTime &cachedAt, const DateTime &now) {
    // Whole seconds of age, fractions dropped.
    return cachedAt.microsTo(now) / 1000000 <= kFreshSeconds;
}

void ConditionEvaluator::cleanExpiredCache() {
    cleanExpiredCache(clock_());
}

// Stale entries go first, so the size test counts fresh ones only.
void ConditionEvaluator::cleanExpiredCache(const DateTime &now) {
    cache_.dropStale([&now](const DateTime &cachedAt) { return isFresh(cachedAt, now); });
    if (cache_.size() > kCacheTrimAbove) {
        cache_.trimTo(kCacheTrimTo);
    }
}

// The condition and path are taken by value so that the coroutine's frame owns them while it is
// suspended.
QCoro::Task<EvaluationResult> ConditionEvaluator::evaluate(ConditionItem condition, QString path,
                                                           const FileHandle &file) {
    if (auto now = evaluateNow(condition, path, file)) {
        co_return *std::move(now);
    }
    co_return co_await evaluateLater(condition, path, file);
}

std::optional<EvaluationResult> ConditionEvaluator::evaluateNow(const ConditionItem &condition,
                                                                const QString &path, const FileHandle &file,
                                                                ReasonNeed need) {
    ResultCache::Key key;
    // One clock reading serves both the expiry test and the stamp on a new entry. With the cache
    // off neither happens, and the default value is passed along unused.
    const DateTime now = useCache_ ? clock_() : DateTime();
    if (useCache_) {
        // Expiry runs before the lookup, so whatever find() returns is within the age limit and
        // needs no further test.
        cleanExpiredCache(now);
        key = cacheKey(condition, path);
        // The lookup precedes the existence test: a hit does not touch the file and may describe
        // it as it was up to a minute ago.
        if (const EvaluationResult *found = cache_.find(key)) {
            return *found;
        }
    }
    if (!isThereFor(file, condition.type)) {
        // Returned without remember(), so a file that appears a moment later is noticed at the
        // next call.
        return fileMissing();
    }
    if (useCache_) {
        need = ReasonNeed::read;
    }
    switch (condition.type) {
    case ConditionType::fileNameMatch:
        return remember(key, evaluateFileNameMatch(path, condition, need), now);
    case ConditionType::extensionFilter:
        return remember(key, evaluateExtensionFilter(path, condition, need), now);
    case ConditionType::pathExclude:
        return remember(key, evaluatePathExclude(path, condition, need), now);
    case ConditionType::fileSizeCheck:
        return remember(key, evaluateFileSizeCheck(file, condition, need), now);
    case ConditionType::creationTimeCheck:
        return remember(key, evaluateCreationTimeCheck(file, condition, need), now);
    case ConditionType::modifiedTimeCheck:
        return remember(key, evaluateModifiedTimeCheck(file, condition, need), now);
    case ConditionType::fileAttributesCheck:
        return remember(key, evaluateFileAttributesCheck(file, condition, need), now);
    case ConditionType::contentKeywordMatch:
        break;
    }
    // Getting here means a cache miss on a file that is there. The caller passes the leaf to
    // evaluateLater, which repeats neither test.
    return std::nullopt;
}

QCoro::Task<EvaluationResult> ConditionEvaluator::evaluateLater(ConditionItem condition, QString path,
                                                                const FileHandle &file) {
    EvaluationResult result = co_await evaluateContentKeywordMatch(file, condition);
    // The clock is read after the await, so the entry's lifetime counts from the end of the
    // content read, however long that took.
    co_return remember(useCache_ ? cacheKey(condition, path) : ResultCache::Key(), std::move(result), clock_());
}

EvaluationResult ConditionEvaluator::remember(const ResultCache::Key &key, EvaluationResult result, const DateTime &now) {
    if (useCache_) {
        // Stamped before it is stored, because expiry goes by this time; the caller's copy carries
        // the stamp too.
        result.cachedAt = now;
        cache_.keep(key, result);
    }
    return result;
}

QCoro::Task<EvaluationResult> ConditionEvaluator::evaluateChain(QList<ConditionItem> conditions,
                                                                RuleMatchMode mode, QString path, int depth) {
    const FileHandle file(path);
    auto chain = evaluateChain(std::move(conditions), mode, file, depth);
    const EvaluationResult result = co_await std::move(chain);
    co_return result;
}

ConditionEvaluator::ChainProgress ConditionEvaluator::startChain(const QList<ConditionItem> &conditions,
                                                                RuleMatchMode mode, const FileHandle &file,
                                                                int depth) {
    // A depth of 50 is still accepted, 51 is refused.
    if (depth > kMaxConditionNesting) {
        return {EvaluationResult(false, QStringLiteral("条件嵌套过深(超过50层)")), 0};
    }
    const bool any = mode == RuleMatchMode::any;
    // An empty list is answered before the file is looked at, so in all-of mode it matches even a
    // missing file.
    if (conditions.isEmpty()) {
        return {any ? EvaluationResult(false, QStringLiteral("无条件限制(OR模式不匹配)"))
                    : EvaluationResult(true, QStringLiteral("无条件限制")),
                0};
    }
    // Asked for the chain as a whole, so an any-of chain on a missing file gives that as its
    // reason and not that no condition matched.
    if (!file.exists()) {
        return {fileMissing(), 0};
    }
    return advanceChain(conditions, mode, file, 0);
}

// Stops at the first leaf that decides or has to wait. Take an all-of list of size, content and
// name: from 0 the size leaf passes and the content leaf gives back an undecided state with next
// 1. evaluateChain awaits leaf 1 and, if it matches, calls again with from 2.
ConditionEvaluator::ChainProgress ConditionEvaluator::advanceChain(const QList<ConditionItem> &conditions,
                                                                  RuleMatchMode mode, const FileHandle &file,
                                                                  qsizetype from) {
    const bool any = mode == RuleMatchMode::any;
    // Only the all-of road answers with a leaf's reason.
    const ReasonNeed need = any ? ReasonNeed::unread : ReasonNeed::read;
    for (qsizetype i = from; i < conditions.size(); ++i) {
        const std::optional<EvaluationResult> result = evaluateNow(conditions[i], file.path(), file, need);
        if (!result) {
            return {std::nullopt, i};
        }
        if (auto decided = decision(*result, mode)) {
            return {std::move(decided), i};
        }
    }
    // Running off the end means no leaf decided: none matched in any-of mode, none failed in
    // all-of mode.
    return {any ? EvaluationResult(false, QStringLiteral("无匹配条件"))
                : EvaluationResult(true, QStringLiteral("所有条件匹配")),
            conditions.size()};
}

// A match settles an any-of chain and a mismatch settles an all-of chain, the latter with the
// leaf's own reason. The other two combinations settle nothing, and the chain goes on.
std::optional<EvaluationResult> ConditionEvaluator::decision(const EvaluationResult &leaf, RuleMatchMode mode) {
    const bool any = mode == RuleMatchMode::any;
    if (any && leaf.matches) {
        return EvaluationResult(true, QStringLiteral("任一条件匹配"));
    }
    if (!any && !leaf.matches) {
        return EvaluationResult(false, leaf.reason);
    }
    return std::nullopt;
}

std::optional<EvaluationResult> ConditionEvaluator::evaluateChainNow(const QList<ConditionItem> &conditions,
                                                                     RuleMatchMode mode, const FileHandle &file) {
    // Progress is not handed on when a content leaf stops the chain. evaluateChain starts again at
    // the first leaf, and the cache, when on, spares it the repeated work.
    return startChain(conditions, mode, file, 0).decided;
}

// The handle is held by value because evaluateLater keeps a reference to it across the await.
QCoro::Task<EvaluationResult> ConditionEvaluator::evaluateChain(QList<ConditionItem> conditions,
                                                                RuleMatchMode mode, FileHandle file, int depth) {
    ChainProgress progress = startChain(conditions, mode, file, depth);
    // Each leaf that cannot answer at once (a file's content) is awaited, then the chain goes on.
    while (!progress.decided) {
        // Named, never temporaries: GCC 12 destroys a temporary argument of a coroutine twice.
        const ConditionItem waiting = conditions.at(progress.next);
        const QString path = file.path();
        const EvaluationResult result = co_await evaluateLater(waiting, path, file);
        if (auto decided = decision(result, mode)) {
            co_return *std::move(decided);
        }
        // Resumes behind the leaf just awaited. If that was the last one, `from` equals the list
        // size, the loop there does not run, and the closing answer ends this loop.
        progress = advanceChain(conditions, mode, file, progress.next + 1);
    }
    co_return *std::move(progress.decided);
}

// The mode selects the store because the same text joined differently at its root is a different
// tree. Callers get shared ownership, so a suspended evaluation keeps its tree whatever the store
// does meanwhile.
std::shared_ptr<const ConditionTree> ConditionEvaluator::treeOf(const QString &conditionsJson,
                                                                RuleMatchMode mode) {
    auto &trees = trees_[ordinalOf(mode)];
    if (const auto *found = trees.find(conditionsJson)) {
        return *found;
    }
    // The tree is built before insert() runs, so a text that makes the builder throw is not stored
    // and throws again next time.
    return trees.insert(conditionsJson,
                        std::make_shared<const ConditionTree>(buildConditionTree(conditionsJson, mode)));
}

QCoro::Task<EvaluationResult>
ConditionEvaluator::evaluateFromConditionsJson(QString conditionsJson, QString path, RuleMatchMode mode) {
    const FileHandle file(path);
    auto evaluation = evaluateFromConditionsJson(std::move(conditionsJson), file, mode);
    const EvaluationResult result = co_await std::move(evaluation);
    co_return result;
}

std::optional<EvaluationResult> ConditionEvaluator::evaluateFromConditionsJsonNow(const QString &conditionsJson,
                                                                                 const FileHandle &file,
                                                                                 RuleMatchMode mode) {
    std::shared_ptr<const ConditionTree> tree;
    try {
        tree = treeOf(conditionsJson, mode);
    } catch (const ConditionNestingError &error) {
        return EvaluationResult(false, error.message());
    }
    if (tree->refusal) {
        return *tree->refusal;
    }
    // Groups need the compiled expression, which runs as a coroutine, so they are left to
    // evaluateFromConditionsJson even if no leaf reads content.
    if (tree->hasGroups) {
        return std::nullopt;
    }
    // Starts at depth 1, as the tree itself counts as one level; a bare chain starts at 0.
    return startChain(tree->leaves, mode, file, 1).decided;
}

QCoro::Task<EvaluationResult>
ConditionEvaluator::evaluateFromConditionsJson(QString conditionsJson, FileHandle file, RuleMatchMode mode) {
    if (std::optional<EvaluationResult> now = evaluateFromConditionsJsonNow(conditionsJson, file, mode)) {
        co_return *std::move(now);
    }
    // Read already: a tree with groups, or a flat one waiting on a leaf.
    const std::shared_ptr<const ConditionTree> tree = treeOf(conditionsJson, mode);
    if (!tree->hasGroups) {
        auto chain = evaluateChain(tree->leaves, mode, file, 1);
        const EvaluationResult result = co_await std::move(chain);
        co_return result;
    }
    // The expression of tree->expression over tree->named, read once for the tree.
    const std::shared_ptr<const CompiledExpression> compiled(tree, &tree->compiled);
    // The pointer addresses the expression inside the tree but shares ownership of the whole tree,
    // so both stay alive while the coroutine is suspended.
    const EvaluationResult result = co_await evaluateCompiled(compiled, file, 1);
    co_return result;
}

QCoro::Task<EvaluationResult> ConditionEvaluator::evaluateExpression(QString expression,
                                                                     QHash<QString, ConditionItem> named,
                                                                     QString path, int depth) {
    // Compiled afresh on each call, unlike a condition tree, whose expression is kept with it.
    const auto compiled =
        std::make_shared<const CompiledExpression>(ExpressionParser::compile(expression, named));
    const FileHandle file(path);
    const EvaluationResult result = co_await evaluateCompiled(compiled, file, depth);
    co_return result;
}

QCoro::Task<EvaluationResult>
ConditionEvaluator::evaluateCompiled(std::shared_ptr<const CompiledExpression> compiled, FileHandle file,
                                     int depth) {
    if (depth > kMaxConditionNesting) {
        co_return EvaluationResult(false, QStringLiteral("表达式嵌套过深(超过50层)"));
    }
    if (!file.exists()) {
        co_return fileMissing();
    }
    try {
        // Awaited inside the try, so exceptions raised while the expression runs reach the
        // handlers below and become answers.
        co_return co_await ExpressionParser::run(*compiled, *this, file);
    } catch (const ConditionNestingError &error) {
        // Caught ahead of the general handler so that its message stands without the parse failure
        // prefix.
        co_return EvaluationResult(false, error.message());
    } catch (const std::exception &error) {
        co_return EvaluationResult(false, QStringLiteral("表达式解析失败: ") + errorText(error));
    }
}

} // namespace quillmarsh
