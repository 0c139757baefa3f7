#include "services/conditions/string_compare.h"

#include <memory>
#include <regex>
#include <string>
#include <unordered_map>

namespace quillmarsh {

namespace {

// wchar_t holds whole code points on Linux, so "." matches one character of a name.
using Pattern = std::shared_ptr<const std::wregex>;

// Compiling dominates a search over a short file name, and rules repeat their patterns for
// every file; a small per-thread table keeps the compiled forms (null for a bad pattern).
Pattern compiled(const QString &pattern) {
    constexpr size_t kMaxPatterns = 256;
    thread_local std::unordered_map<std::wstring, Pattern> table;
    std::wstring key = pattern.toStdWString();
    if (const auto found = table.find(key); found != table.end()) {
        return found->second;
    }
    if (table.size() >= kMaxPatterns) {
        table.clear();
    }
    Pattern result;
    try {
        result = std::make_shared<const std::wregex>(key, std::regex_constants::ECMAScript);
    } catch (const std::regex_error &) {
        result = nullptr;
    }
    table.emplace(std::move(key), result);
    return result;
}

} // namespace

bool regexSearch(const QString &text, const QString &pattern) {
    const Pattern regex = compiled(pattern);
    if (!regex) {
        return false;
    }
    try {
        return std::regex_search(text.toStdWString(), *regex);
    } catch (const std::regex_error &) {
        return false;
    }
}

bool compareString(const QString &text, ConditionOperator op, const QString &pattern) {
    switch (op) {
    case ConditionOperator::equals:
        return text == pattern;
    case ConditionOperator::notEquals:
        return text != pattern;
    case ConditionOperator::contains:
        return text.contains(pattern);
    case ConditionOperator::notContains:
        return !text.contains(pattern);
    case ConditionOperator::startsWith:
        return text.startsWith(pattern);
    case ConditionOperator::endsWith:
        return text.endsWith(pattern);
    case ConditionOperator::matches:
        return regexSearch(text, pattern);
    default:
        return false;
    }
}

} // namespace quillmarsh
