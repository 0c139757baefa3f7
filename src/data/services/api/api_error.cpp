/*
 * Builds the message of a failed request and holds it with its kind, status and raw body.
 * badResponse() covers answered requests, joining status, reason phrase and whatever
 * serverMessage() finds in the body; other failures come through the constructor with a ready
 * message. Both ways end in the constructor, the single place where the message is sanitised.
 */
#include "data/services/api/api_error.h"

#include "core/bounded_json.h"
#include "core/secret_sanitizer.h"

#include <QStringList>

namespace quillmarsh {

namespace {

// The "error" code and "message" of an error body of the form {"error", "message"}.
QString serverMessage(const QByteArray &body) {
    // A body that is no JSON object, such as an HTML error page, gives an empty text, which leaves
    // badResponse() with the status and reason alone.
    const nlohmann::json parsed = parseStoredJson(std::string_view(body.constData(), std::size_t(body.size())));
    if (!parsed.is_object()) {
        return {};
    }
    QStringList parts;
    // A missing or non-text key is skipped without a stray separator: both keys give "error:
    // message", one gives just its own text.
    for (const char *key : {"error", "message"}) {
        const auto found = parsed.find(key);
        if (found != parsed.end() && found->is_string()) {
            parts << QString::fromStdString(found->get<std::string>());
        }
    }
    return parts.join(QStringLiteral(": "));
}

} // namespace

// Only the message passes the sanitiser; the response body is kept as received.
ApiError::ApiError(ApiErrorKind kind, const QString &message, std::optional<int> statusCode,
                   QByteArray responseBody)
    : PlainMessageError(SecretSanitizer::sanitize(message)), kind_(kind), statusCode_(statusCode),
      responseBody_(std::move(responseBody)) {}

ApiError ApiError::badResponse(int statusCode, const QByteArray &reasonPhrase, const QByteArray &body) {
    QString message = QString::number(statusCode);
    // HTTP/2 answers have no reason phrase, so a 401 may read "401: token revoked".
    if (!reasonPhrase.isEmpty()) {
        message += ' ' + QString::fromUtf8(reasonPhrase);
    }
    const QString fromServer = serverMessage(body);
    if (!fromServer.isEmpty()) {
        message += QStringLiteral(": ") + fromServer;
    }
    return ApiError(ApiErrorKind::badResponse, message, statusCode, body);
}

QString ApiError::text() const {
    return QStringLiteral("ApiError [%1]: %2").arg(kindName(kind_), message());
}

QString ApiError::kindName(ApiErrorKind kind) {
    switch (kind) {
    case ApiErrorKind::connectionTimeout:
        return QStringLiteral("connection timeout");
    case ApiErrorKind::sendTimeout:
        return QStringLiteral("send timeout");
    case ApiErrorKind::receiveTimeout:
        return QStringLiteral("receive timeout");
    case ApiErrorKind::badResponse:
        return QStringLiteral("bad response");
    case ApiErrorKind::connectionError:
        return QStringLiteral("connection error");
    case ApiErrorKind::cancel:
        return QStringLiteral("cancel");
    case ApiErrorKind::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

} // namespace quillmarsh
