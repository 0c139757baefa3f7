#pragma once

#include "services/cli/cli_ipc_messages.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// How the command handler reads the keys of a request. A key that must hold text, a boolean or
// a list and does not raises KeyError, which the handler answers as "INTERNAL_ERROR".
namespace quillmarsh::cli_keys {

using Json = cli_ipc::Json;

// Present and text.
QString text(const Json &request, const char *key);
// Missing or null gives none; text gives the text.
std::optional<QString> optionalText(const Json &request, const char *key);
// Present and a boolean.
bool boolean(const Json &request, const char *key);
// Missing or null gives the fallback; a whole number gives the number.
int64_t optionalInteger(const Json &request, const char *key, int64_t fallback);
// Present and a list of texts.
QStringList textList(const Json &request, const char *key);
// The value of the key, null when missing.
const Json &valueOf(const Json &request, const char *key);

// Present and holding something other than null.
bool holds(const Json &request, const char *key);

// Raises 400 "INVALID_PARAMETER" when a text anywhere in the value holds U+0000: a path or
// protection target holding one would name another place than its text reads.
void requireNoNul(const Json &value, const char *key);
// The same for the keys that carry paths or protection targets: "source", "path", "paths", "target".
void requirePathsWithoutNul(const Json &request);

} // namespace quillmarsh::cli_keys
