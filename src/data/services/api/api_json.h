#pragma once

#include "platform/date_time.h"
#include "core/error_text.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace quillmarsh {

// A cloud answer that does not have the shape its record demands (a missing key, a wrong
// JSON type, a malformed strict date). Nothing of such an answer is returned.
class ApiDecodeError : public PlainMessageError {
public:
    using PlainMessageError::PlainMessageError;
};

// Strict readers of cloud answers. "Optional" means absent or null; a present value of the
// wrong type still raises ApiDecodeError.
namespace api_json {

using Json = nlohmann::ordered_json;

const Json &requireObject(const Json &value, const char *what);
const Json &requireListOfObjects(const Json &value, const char *what);

// The value under the key, or nullptr when absent or null.
const Json *find(const Json &object, const char *key);

QString requiredText(const Json &object, const char *key);
std::optional<QString> optionalText(const Json &object, const char *key);
std::optional<bool> optionalBool(const Json &object, const char *key);
// A number truncated to a whole number.
std::optional<qint64> optionalWholeNumber(const Json &object, const char *key);
// A JSON integer (a fraction or a text raises).
std::optional<qint64> optionalInteger(const Json &object, const char *key);
qint64 requiredInteger(const Json &object, const char *key);
// A JSON list whose elements are all texts.
std::optional<QStringList> optionalTextList(const Json &object, const char *key);
// A text parsed as ISO-8601; a malformed one raises.
DateTime strictDate(const Json &object, const char *key);
// A text parsed as ISO-8601; nothing when absent or malformed.
std::optional<DateTime> lenientDate(const Json &object, const char *key);

} // namespace api_json

} // namespace quillmarsh
