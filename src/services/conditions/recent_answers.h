#pragma once

#include <QString>

#include <array>
#include <utility>

namespace quillmarsh {

// A handful of recent answers keyed by short texts, found by comparing the texts: rules repeat a
// few values for every file they test, and comparing a few short texts costs less than hashing.
// The oldest answer makes room for a new one.
template <typename Answer, int Capacity = 32> class RecentAnswers {
public:
    const Answer *find(const QString &key) const {
        for (int i = 0; i < size_; ++i) {
            if (entries_[i].first == key) {
                return &entries_[i].second;
            }
        }
        return nullptr;
    }

    const Answer &insert(QString key, Answer answer) {
        auto &slot = entries_[next_];
        slot = {std::move(key), std::move(answer)};
        next_ = (next_ + 1) % Capacity;
        size_ = size_ < Capacity ? size_ + 1 : Capacity;
        return slot.second;
    }

    void clear() { size_ = next_ = 0; }

private:
    std::array<std::pair<QString, Answer>, Capacity> entries_;
    int size_ = 0;
    int next_ = 0;
};

} // namespace quillmarsh
