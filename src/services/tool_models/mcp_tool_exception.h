#pragma once

#include "core/error_text.h"

#include <QString>

#include <nlohmann/json.hpp>

namespace quillmarsh {

// The error the agent tool layer raises; caught by type and answered as its JSON form.
class McpToolException : public PlainMessageError {
public:
    // statusCode: 400 bad input, 403 refused, 404 not found, 409 conflict.
    McpToolException(int statusCode, QString code, const QString &message,
                     nlohmann::ordered_json details = nlohmann::ordered_json::object());

    int statusCode() const { return statusCode_; }
    const QString &code() const { return code_; }
    const nlohmann::ordered_json &details() const { return details_; }

    // {"error":{"code":..,"message":..,"details":..}}, "details" only when not empty.
    nlohmann::ordered_json toJson() const;
    // "Err_RuleNotFound(404): Specified rule_uuid does not exist."
    QString text() const override;

private:
    int statusCode_;
    QString code_;
    nlohmann::ordered_json details_;
};

void to_json(nlohmann::ordered_json &json, const McpToolException &error);

} // namespace quillmarsh
