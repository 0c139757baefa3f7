#include "services/cli/cli_ipc_messages.h"

#include "core/bounded_json.h"

namespace quillmarsh::cli_ipc {

Json errorResponse(const std::string &code, const std::string &message) {
    Json error = Json::object();
    error["code"] = code;
    error["message"] = message;
    Json response = Json::object();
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
    // Never throws: a text that is not valid UTF-8 is sent with replacement characters.
    return QByteArray::fromStdString(message.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::string toStd(const QString &text) {
    return text.toStdString();
}

Json parseObject(const QByteArray &bytes) {
    Json value = parseStoredJson<Json>(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    return value.is_object() ? value : Json(Json::value_t::discarded);
}

} // namespace quillmarsh::cli_ipc
