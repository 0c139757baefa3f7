#pragma once

#include "core/error_text.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillmarsh {

// How a request to the cloud failed.
enum class ApiErrorKind {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    // The server answered with a status outside 200..299.
    badResponse,
    connectionError,
    cancel,
    unknown,
};

// The one error of the API client. Its message is for display and for the user view
// model's message table: for an answer the status and reason ("401 Unauthorized") and the
// server's own message; otherwise words such as "Receive timeout" or "Connection refused".
// It never holds a request header, and passes the secret sanitiser.
class ApiError : public PlainMessageError {
public:
    ApiError(ApiErrorKind kind, const QString &message, std::optional<int> statusCode = std::nullopt,
             QByteArray responseBody = {});

    // The error for an answer with a failing status; the message is built from the
    // status, its reason phrase and the "error"/"message" of a JSON body.
    static ApiError badResponse(int statusCode, const QByteArray &reasonPhrase, const QByteArray &body);

    ApiErrorKind kind() const { return kind_; }
    std::optional<int> statusCode() const { return statusCode_; }
    const QByteArray &responseBody() const { return responseBody_; }
    bool isUnauthorized() const { return statusCode_ == 401; }

    // "ApiError [bad response]: 401 Unauthorized: token revoked".
    QString text() const override;

    static QString kindName(ApiErrorKind kind);

private:
    ApiErrorKind kind_;
    std::optional<int> statusCode_;
    QByteArray responseBody_;
};

} // namespace quillmarsh
