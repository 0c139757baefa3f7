#pragma once

#include <QHash>
#include <QString>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quillmarsh {

// Answers of a pure function, remembered by their input text. Hot paths see the same few texts
// again and again (stored lists, subfolder settings, destinations); the table is emptied when it
// grows past kMaxEntries, which bounds it without bookkeeping. Lookups take any type the key
// compares with (a std::string_view for a std::string key), so a hit allocates nothing.
template <typename Key, typename Answer, typename Hash = std::hash<Key>> class BoundedMemo {
public:
    template <typename Lookup, typename Work> const Answer &of(const Lookup &input, Work work) {
        if (const auto found = answers_.find(input); found != answers_.end()) {
            return found->second;
        }
        if (answers_.size() >= kMaxEntries) {
            answers_.clear();
        }
        return answers_.emplace(Key(input), work(input)).first->second;
    }

private:
    static constexpr std::size_t kMaxEntries = 1024;
    std::unordered_map<Key, Answer, Hash, std::equal_to<>> answers_;
};

// Hashers that let a memo keyed by text be searched without building a key.
struct TransparentStringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

struct QStringKeyHash {
    std::size_t operator()(const QString &text) const { return qHash(text); }
};

template <typename Answer> using MemoByText = BoundedMemo<QString, Answer, QStringKeyHash>;

} // namespace quillmarsh
