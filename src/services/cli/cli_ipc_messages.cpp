/*
 * Builds the success and error answers, turns a message into bytes and turns bytes back into an
 * object.
 */
#include "services/cli/cli_ipc_messages.h"

#include "core/bounded_json.h"
#include "core/json_text.h"

namespace quillmarsh::cli_ipc {

Json errorResponse(const std::string &code, const std::string &message) {
    Json error = Json::object();
    error["code"] = code;
    error["message"] = message;
    Json response = Json::object();
    // The ordered JSON type keeps keys as they are set, so "ok" goes out before "error".
    response["ok"] = false;
    response["error"] = std::move(error);
    return response;
}

Json errorResponse(const std::string &code, const QString &message) {
    return errorResponse(code, toStd(message));
}

Json okResponse(Json data) {
    Json response = Json::object();
    response["ok"] = true;
    response["data"] = std::move(data);
    return response;
}

QByteArray encode(const Json &message) {
    return JsonText(message).text();
}

std::string toStd(const QString &text) {
    return text.toStdString();
}

Json parseObject(const QByteArray &bytes) {
    Json value = parseStoredJson<Json>(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    // Valid JSON of another kind, such as [1] or 7, is turned into a discarded value too, so
    // callers need only one test.
    return value.is_object() ? value : Json(Json::value_t::discarded);
}

} // namespace quillmarsh::cli_ipc
