#pragma once

#include "services/tool_models/tool_records.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// Small text helpers the tool operations share when they write their answers.
namespace quillmarsh::tool_text {

inline std::string text(const QString &value) {
    return value.toStdString();
}

// A name, path or target between double quotation marks, as the answer messages show them.
inline QString quoted(const QString &value) {
    return u'"' + value + u'"';
}

// "enabled" or "disabled", as the toggle messages say it.
inline QString enabledWord(bool enabled) {
    return enabled ? QStringLiteral("enabled") : QStringLiteral("disabled");
}

inline ToolJson textList(const QStringList &values) {
    ToolJson list = ToolJson::array();
    for (const QString &value : values) {
        list.push_back(text(value));
    }
    return list;
}

inline ToolJson textOrNull(const std::optional<QString> &value) {
    return value ? ToolJson(text(*value)) : ToolJson(nullptr);
}

// The JSON form of each record, in order.
template <typename Record>
ToolJson recordList(const std::vector<Record> &records) {
    ToolJson list = ToolJson::array();
    for (const Record &record : records) {
        list.push_back(record.toJson());
    }
    return list;
}

// Whether the key holds the JSON boolean true.
inline bool isTrue(const ToolJson &object, const char *key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

// Whether the parameter holds exactly this text.
inline bool paramIs(const ToolJson &params, const char *key, const char *value) {
    const auto found = params.find(key);
    return found != params.end() && found->is_string() && found->get<std::string>() == value;
}

} // namespace quillmarsh::tool_text
