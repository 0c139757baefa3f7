#include "services/conditions/result_cache.h"

#include <algorithm>

namespace quillmarsh {

const EvaluationResult *ResultCache::find(const Key &key) const {
    const auto found = entries_.constFind(key);
    return found == entries_.constEnd() ? nullptr : &*found;
}

void ResultCache::keep(const Key &key, const EvaluationResult &result) {
    const DateTime at = result.cachedAt.value_or(DateTime());
    if (!order_.empty() && at < order_.back().at) {
        orderFollowsTime_ = false;
    }
    entries_.insert(key, result);
    order_.push_back({at, key});
}

bool ResultCache::frontIsCurrent() const {
    const EvaluationResult *entry = find(order_.front().key);
    return entry && entry->cachedAt == order_.front().at;
}

void ResultCache::dropFront() {
    // One look-up both tests and removes the entry.
    const auto found = entries_.find(order_.front().key);
    if (found != entries_.end() && found->cachedAt == order_.front().at) {
        entries_.erase(found);
    }
    order_.pop_front();
}

void ResultCache::sortByTimeIfNeeded() {
    if (orderFollowsTime_) {
        return;
    }
    order_.clear();
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) {
        order_.push_back({it->cachedAt.value_or(DateTime()), it.key()});
    }
    std::sort(order_.begin(), order_.end(), [](const Kept &a, const Kept &b) { return a.at < b.at; });
    orderFollowsTime_ = true;
}

void ResultCache::dropStale(const IsFresh &isFresh) {
    sortByTimeIfNeeded();
    // The age only grows with an earlier time: the first fresh entry ends the stale ones.
    while (!order_.empty() && !isFresh(order_.front().at)) {
        dropFront();
    }
}

void ResultCache::trimTo(qsizetype keepCount) {
    sortByTimeIfNeeded();
    while (entries_.size() > keepCount) {
        dropFront();
    }
    // Entries kept again since leave their old places behind; those at the front go now.
    while (!order_.empty() && !frontIsCurrent()) {
        order_.pop_front();
    }
}

} // namespace quillmarsh
