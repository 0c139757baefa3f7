#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

// Readers of the JSON texts that execution task records hold. None of them fails: text that does
// not decode reads as the empty list or object of its kind.
namespace quillmarsh {

// A JSON array of integers, such as an audit's operation log ids. Takes JSON integers and texts
// holding a decimal integer (optional sign), in order, duplicates included; drops everything else,
// also whole numbers written with a fraction or exponent. Text that is not JSON gives an empty
// list and, when `decodeError` is given, the decoder's message there (so the caller can log it);
// JSON that is not an array gives an empty list and leaves `decodeError` untouched.
std::vector<int64_t> readIntList(const QString &text, QString *decodeError = nullptr);

// A JSON array of confirmation reasons: the elements that are objects, in order, unchanged
// (keys "code", "level", "summary", "requires_explicit_confirm"; their defaults are the reader's
// of each reason). Not an array, or not JSON: an empty list.
std::vector<nlohmann::ordered_json> readConfirmReasons(const QString &text);

// A JSON object such as a plan or policy snapshot; anything that is not an object reads as {}.
nlohmann::ordered_json readJsonObject(const QString &text);

} // namespace quillmarsh
