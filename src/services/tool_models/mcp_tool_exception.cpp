/*
 * Gives a tool error its two readings: a JSON answer whose single "error" member holds the code
 * and message, and a one-line text that also shows the status code, which the JSON leaves out.
 */
#include "services/tool_models/mcp_tool_exception.h"

#include <utility>

namespace quillmarsh {

McpToolException::McpToolException(int statusCode, QString code, const QString &message,
                                   nlohmann::ordered_json details)
    : PlainMessageError(message), statusCode_(statusCode), code_(std::move(code)),
      details_(std::move(details)) {}

nlohmann::ordered_json McpToolException::toJson() const {
    nlohmann::ordered_json error = nlohmann::ordered_json::object();
    error["code"] = code_.toStdString();
    error["message"] = message().toStdString();
    // Null, {} and [] all count as empty here, so none of them produces a "details" key.
    if (!details_.empty()) {
        error["details"] = details_;
    }
    return {{"error", error}};
}

QString McpToolException::text() const {
    return code_ + u'(' + QString::number(statusCode_) + QStringLiteral("): ") + message();
}

void to_json(nlohmann::ordered_json &json, const McpToolException &error) {
    json = error.toJson();
}

} // namespace quillmarsh
