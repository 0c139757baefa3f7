#include "services/conditions/string_compare.h"

#include "services/conditions/recent_answers.h"

#include <memory>
#include <regex>
#include <string>

namespace quillmarsh {

namespace {

// wchar_t holds whole code points on Linux, so "." matches one character of a name.
using Pattern = std::shared_ptr<const std::wregex>;

// Compiling dominates a search over a short file name, and rules repeat their patterns for
// every file; a small per-thread table keeps the compiled forms (null for a bad pattern).
Pattern compiled(const QString &pattern) {
    thread_local RecentAnswers<Pattern> table;
    if (const Pattern *found = table.find(pattern)) {
        return *found;
    }
    Pattern result;
    try {
        result =
            std::make_shared<const std::wregex>(pattern.toStdWString(), std::regex_constants::ECMAScript);
    } catch (const std::regex_error &) {
        result = nullptr;
    }
    return table.insert(pattern, result);
}

} // namespace

bool regexSearch(const QString &text, const QString &pattern) {
    const Pattern regex = compiled(pattern);
    if (!regex) {
        return false;
    }
    // One buffer per thread: converting a name is then a copy, not an allocation.
    thread_local std::wstring wide;
    wide.resize(static_cast<size_t>(text.size()));
    wide.resize(static_cast<size_t>(text.toWCharArray(wide.data())));
    try {
        return std::regex_search(wide, *regex);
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
