#pragma once

#include <tuple>

namespace quillmarsh::storage {

// One stored property: its name (the column, or the key inside an embedded object) and the member.
template <typename R, typename T> struct Field {
    const char *name;
    T R::*member;
};

template <typename R, typename T> constexpr Field<R, T> field(const char *name, T R::*member) {
    return {name, member};
}

// An index of a collection; a unique one replaces the other record on conflict.
struct StoreIndex {
    const char *name;
    const char *columns;
    bool unique = false;
};

// Specialised per stored record with: `table` (the collection's name), `fields` (every property but
// `id`, in declaration order) and `indexes`.
template <typename R> struct RecordCodec;

} // namespace quillmarsh::storage
