#pragma once

#include "data/models/enums/stored_enums.h"
#include "data/models/evaluation_result.h"
#include "platform/date_time.h"

#include <QHash>
#include <QString>

#include <deque>
#include <functional>

namespace quillmarsh {

// The evaluator's answers by key, each stamped with the time it was kept. Entries are also
// listed in the order they were kept, which is the order of their times while the clock only
// moves on; so dropping the oldest takes them from the front of that list instead of sorting the
// whole cache. Should the clock ever step back, the list is sorted once by time again.
class ResultCache {
public:
    using IsFresh = std::function<bool(const DateTime &cachedAt)>;

    // What an answer is kept under: the leaf's kind, operator and value and the file's path. Its
    // texts are shared with the leaf and the path, so a look-up builds no text; its hash is
    // worked out once, as it is made, for the look-up, the keeping and the dropping alike.
    struct Key {
        Key() = default;
        Key(ConditionType type, ConditionOperator op, QString value, QString path)
            : hash(qHashMulti(0, ordinalOf(type), ordinalOf(op), value, path)), type(type), op(op),
              value(std::move(value)), path(std::move(path)) {}

        size_t hash = 0;
        ConditionType type = ConditionType::fileNameMatch;
        ConditionOperator op = ConditionOperator::equals;
        QString value;
        QString path;

        friend bool operator==(const Key &, const Key &) = default;
        friend size_t qHash(const Key &key, size_t seed = 0) { return key.hash ^ seed; }
    };

    const EvaluationResult *find(const Key &key) const;
    // Keeps the result under the key; its `cachedAt` must be set.
    void keep(const Key &key, const EvaluationResult &result);
    // Drops every entry kept at a time that is no longer fresh.
    void dropStale(const IsFresh &isFresh);
    // Drops the oldest entries until `keepCount` remain.
    void trimTo(qsizetype keepCount);
    qsizetype size() const { return entries_.size(); }

private:
    struct Kept {
        DateTime at;
        Key key;
    };
    // Whether the list's front still names the entry kept at its time (not one kept again since).
    bool frontIsCurrent() const;
    void dropFront();
    void sortByTimeIfNeeded();

    QHash<Key, EvaluationResult> entries_;
    std::deque<Kept> order_;
    bool orderFollowsTime_ = true;
};

} // namespace quillmarsh
