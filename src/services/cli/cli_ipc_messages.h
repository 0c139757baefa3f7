#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <nlohmann/json.hpp>

#include <string>

// What the window process and the command line say to each other over the loopback port:
// one compact JSON object each way per request, in UTF-8, without framing.
namespace quillmarsh::cli_ipc {

inline constexpr const char *kHost = "127.0.0.1";
inline constexpr quint16 kPort = 19527;
// The per-run secret travels as the last key of every request.
inline constexpr const char *kSecretKey = "ipc_secret";

using Json = nlohmann::ordered_json;

// {"ok":false,"error":{"code":code,"message":message}}
Json errorResponse(const std::string &code, const std::string &message);
Json errorResponse(const std::string &code, const QString &message);
// {"ok":true,"data":data}
Json okResponse(Json data);

// Compact JSON, keys in insertion order, non-ASCII characters as UTF-8 (not escaped).
QByteArray encode(const Json &message);
std::string toStd(const QString &text);

// A JSON object parsed from the bytes, or a discarded value when they are not one.
Json parseObject(const QByteArray &bytes);

} // namespace quillmarsh::cli_ipc
