#pragma once

#include "core/bounded_memo.h"
#include "data/models/enums/stored_enums.h"
#include "data/services/store/sqlite_statement.h"
#include "platform/date_time.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

// How each field type of a record is kept: scalars in their own column, enumerations as their
// ordinal, date-times as UTC microseconds, lists and embedded objects as JSON text. Readers are only
// called for columns that hold a value; a NULL column keeps the record's read-back default.
namespace quillmarsh::storage {

template <typename T> struct EmbeddedCodec; // specialised for the objects kept inside a record

template <typename T>
concept Enumeration = std::is_enum_v<T>;
template <typename T>
concept Embedded = requires {
    EmbeddedCodec<T>::fields;
};

template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};

// "INTEGER" for numbers, flags, enumerations and date-times; "TEXT" for texts, lists and objects.
template <typename T> constexpr const char *columnType() {
    if constexpr (IsOptional<T>::value) {
        return columnType<typename T::value_type>();
    } else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, bool> ||
                         std::is_same_v<T, DateTime> || Enumeration<T>) {
        return "INTEGER";
    } else {
        return "TEXT";
    }
}

inline std::string toUtf8(const QString &text) {
    return text.toStdString();
}
inline QString fromJsonText(const nlohmann::json &value) {
    return QString::fromStdString(value.get<std::string>());
}
QString dumpJson(const nlohmann::json &value);
// JSON of a stored text; a discarded value when the text is not JSON.
nlohmann::json parseJson(std::string_view text);

// Enumerations from a stored ordinal: a value beyond the last reads as the first.
template <Enumeration E> E enumFromStored(int64_t ordinal) {
    return (ordinal >= 0 && ordinal < enumCount<E>()) ? static_cast<E>(ordinal) : static_cast<E>(0);
}

// ---- values inside JSON (list elements and fields of embedded objects) ----

inline nlohmann::json toJson(const QString &v) {
    return toUtf8(v);
}
template <Enumeration E> nlohmann::json toJson(E v) {
    return ordinalOf(v);
}
template <typename T> nlohmann::json toJson(const std::optional<T> &v) {
    return v ? toJson(*v) : nlohmann::json(nullptr);
}
template <Embedded T> nlohmann::json toJson(const T &object) {
    nlohmann::json out = nlohmann::json::object();
    std::apply([&](const auto &...f) { ((out[f.name] = toJson(object.*(f.member))), ...); },
               EmbeddedCodec<T>::fields);
    return out;
}

// Each reader leaves `out` unchanged when the JSON value is null or of another kind.
inline void fromJson(const nlohmann::json &j, QString &out) {
    if (j.is_string()) {
        out = fromJsonText(j);
    }
}
template <Enumeration E> void fromJson(const nlohmann::json &j, E &out) {
    if (j.is_number_integer()) {
        out = enumFromStored<E>(j.get<int64_t>());
    }
}
template <typename T> void fromJson(const nlohmann::json &j, std::optional<T> &out) {
    if (!j.is_null()) {
        T value{};
        fromJson(j, value);
        out = value;
    }
}
template <Embedded T> void fromJson(const nlohmann::json &j, T &out) {
    out = T::readBackDefaults();
    if (j.is_object()) {
        std::apply(
            [&](const auto &...f) {
                ((j.contains(f.name) ? fromJson(j.at(f.name), out.*(f.member)) : void()), ...);
            },
            EmbeddedCodec<T>::fields);
    }
}

// ---- columns ----

inline void bindValue(SqliteStatement &s, int i, const QString &v) {
    s.bind(i, v);
}
inline void bindValue(SqliteStatement &s, int i, int64_t v) {
    s.bind(i, v);
}
inline void bindValue(SqliteStatement &s, int i, bool v) {
    s.bind(i, int64_t{v ? 1 : 0});
}
inline void bindValue(SqliteStatement &s, int i, const DateTime &v) {
    s.bind(i, v.utcMicros());
}
template <Enumeration E> void bindValue(SqliteStatement &s, int i, E v) {
    s.bind(i, int64_t{ordinalOf(v)});
}
template <typename T> void bindValue(SqliteStatement &s, int i, const QList<T> &list) {
    nlohmann::json out = nlohmann::json::array();
    for (const T &element : list) {
        out.push_back(toJson(element));
    }
    s.bind(i, dumpJson(out));
}
template <typename T> void bindValue(SqliteStatement &s, int i, const std::optional<T> &v) {
    if (v) {
        bindValue(s, i, *v);
    } else {
        s.bindNull(i);
    }
}

inline void readValue(const SqliteStatement &s, int c, QString &out) {
    out = s.columnText(c);
}
inline void readValue(const SqliteStatement &s, int c, int64_t &out) {
    out = s.columnInt64(c);
}
inline void readValue(const SqliteStatement &s, int c, bool &out) {
    out = s.columnInt64(c) == 1;
}
inline void readValue(const SqliteStatement &s, int c, DateTime &out) {
    out = DateTime::fromUtcMicros(s.columnInt64(c));
}
template <Enumeration E> void readValue(const SqliteStatement &s, int c, E &out) {
    out = enumFromStored<E>(s.columnInt64(c));
}
// A list keeps its elements in order; elements of another kind are dropped, and an element that
// is no object gives an embedded object its read-back defaults.
template <typename T> QList<T> decodeList(std::string_view text) {
    QList<T> out;
    const nlohmann::json parsed = parseJson(text);
    if (!parsed.is_array()) {
        return out;
    }
    for (const nlohmann::json &element : parsed) {
        if constexpr (std::is_same_v<T, QString>) {
            if (element.is_string()) {
                out.append(fromJsonText(element));
            }
        } else if constexpr (Enumeration<T>) {
            if (element.is_number_integer()) {
                out.append(enumFromStored<T>(element.get<int64_t>()));
            }
        } else {
            T value;
            fromJson(element, value);
            out.append(value);
        }
    }
    return out;
}

// Decoded lists by their stored text. The rule engine reads every enabled rule afresh for each
// file event, and the same few texts (sources, triggers, conditions, actions) come back each
// time; decoding one is a pure function of the text, so each text is decoded once.
template <typename T> using DecodedLists = BoundedMemo<std::string, QList<T>, TransparentStringHash>;

template <typename T> void readValue(const SqliteStatement &s, int c, QList<T> &out) {
    thread_local DecodedLists<T> decoded;
    const QList<T> &list =
        decoded.of(s.columnUtf8(c), [](std::string_view text) { return decodeList<T>(text); });
    if (out.isEmpty()) {
        out = list; // shared, not copied
    } else {
        out.append(list);
    }
}
template <typename T> void readValue(const SqliteStatement &s, int c, std::optional<T> &out) {
    T value{};
    readValue(s, c, value);
    out = std::move(value);
}

} // namespace quillmarsh::storage
