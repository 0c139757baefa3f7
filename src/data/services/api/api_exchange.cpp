/*
 * Carries one request from the caller's description to a response or an ApiError. exchange() reads
 * the token, builds the request, starts it, and suspends until the reply finishes while a watchdog
 * holds the time limits. outcome() then sorts the finished reply into a timeout, an answer, a
 * cancellation or a connection failure. Success and failure meet again in one logging call before
 * the result leaves, so the order is token, leaving line, sending, wait, outcome line.
 */
#include "data/services/api/api_exchange.h"

#include "core/app_info.h"
#include "core/bounded_json.h"
#include "core/app_logger.h"
#include "data/services/api/api_error.h"
#include "data/services/api/request_watchdog.h"
#include "platform/platform_word.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUuid>

#include <memory>

namespace quillmarsh {

namespace {

// Qt asks that a reply not be deleted directly while its finished signal is being handled, and the
// coroutine may resume from that very signal. deleteLater() puts the deletion off until control is
// back in the event loop.
struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};
using ReplyHandle = std::unique_ptr<QNetworkReply, ReplyDeleter>;

QNetworkRequest buildRequest(const ApiClientSettings &settings, const ApiRequest &request,
                             const QString &requestId, const std::optional<QString> &bearerToken) {
    // Strict parsing refuses a malformed address instead of repairing it, so the path has to
    // arrive already percent-encoded.
    QUrl url(settings.baseUrl + request.path, QUrl::StrictMode);
    // setQuery() replaces a query written in the path itself, so it is called only when there are
    // parameters to set.
    if (!request.query.isEmpty()) {
        url.setQuery(request.query);
    }
    QNetworkRequest networkRequest(url);
    // The API never redirects; following one would carry the bearer token to wherever it points.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::ManualRedirectPolicy);
    // A request without a body is labelled as JSON too.
    const QByteArray contentType =
        request.body ? request.body->contentType : QByteArrayLiteral("application/json");
    networkRequest.setRawHeader("Content-Type", contentType);
    const AppInfo info = AppInfo::instance();
    networkRequest.setRawHeader("X-Request-ID", requestId.toLatin1());
    networkRequest.setRawHeader("X-Client-Version", info.version.toUtf8());
    networkRequest.setRawHeader("X-Client-Build", info.buildNumber.toUtf8());
    networkRequest.setRawHeader("X-Client-Platform", platform::kPlatformWord);
    networkRequest.setRawHeader("X-Client-Channel", "official");
    if (bearerToken) {
        networkRequest.setRawHeader("Authorization", "Bearer " + bearerToken->toUtf8());
    }
    // These come last because setRawHeader() replaces a header of the same name: an endpoint can
    // override any value set above, Authorization included.
    for (const auto &[name, value] : request.options.headers) {
        networkRequest.setRawHeader(name, value);
    }
    return networkRequest;
}

// Starts from the client's limits and replaces just those the request names. With a receive limit
// of 30 s and a request asking for 60 s, the result is 60 s and the connect limit is unchanged.
RequestTimeouts timeoutsFor(const ApiClientSettings &settings, const ApiRequest &request) {
    RequestTimeouts timeouts = settings.timeouts;
    if (request.options.sendTimeout) {
        timeouts.send = request.options.sendTimeout;
    }
    // The receive limit is a plain duration while the send limit is optional, so a request can
    // change the receive limit but not remove it.
    if (request.options.receiveTimeout) {
        timeouts.receive = *request.options.receiveTimeout;
    }
    return timeouts;
}

QString timeoutMessage(ApiErrorKind kind) {
    switch (kind) {
    case ApiErrorKind::connectionTimeout:
        return QStringLiteral("Connection timeout: the server was not reached in time");
    case ApiErrorKind::sendTimeout:
        return QStringLiteral("Send timeout: the upload stalled");
    default:
        return QStringLiteral("Receive timeout: the answer stalled");
    }
}

bool isJson(const QNetworkReply &reply) {
    // A substring test, so "application/json; charset=utf-8" and "application/problem+json" both
    // count.
    return reply.header(QNetworkRequest::ContentTypeHeader).toString().contains(QLatin1String("json"));
}

ApiResponse successfulResponse(QNetworkReply &reply, int status, QByteArray body) {
    ApiResponse response{status, std::move(body), nullptr};
    // An empty body is no error even when labelled JSON, since a 204 has nothing to parse; data
    // then stays null.
    if (isJson(reply) && !response.body.isEmpty()) {
        response.data = parseStoredJson<nlohmann::ordered_json>(
            std::string_view(response.body.constData(), std::size_t(response.body.size())));
        // This error carries a successful status, for example 200, so a status code in an ApiError
        // does not by itself mean that the server refused the request.
        if (response.data.is_discarded()) {
            throw ApiError(ApiErrorKind::unknown, QStringLiteral("The answer is not valid JSON"), status,
                           response.body);
        }
    }
    return response;
}

// The outcome of a finished reply: the response, or the error it stands for.
ApiResponse outcome(QNetworkReply &reply, const RequestWatchdog &watchdog) {
    // The watchdog is asked first because an aborted reply also reports OperationCanceledError and
    // may already have a status if its headers had arrived. Either later test would then hide the
    // timeout.
    if (const std::optional<ApiErrorKind> expired = watchdog.expired()) {
        throw ApiError(*expired, timeoutMessage(*expired));
    }
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    QByteArray body = reply.readAll();
    // The status is tested before reply.error() because Qt also sets an error for 4xx and 5xx
    // answers. Judged by the error first, a 401 would lose its status and the server's message.
    if (status.isValid()) {
        const int code = status.toInt();
        if (code >= 200 && code <= 299) {
            return successfulResponse(reply, code, std::move(body));
        }
        throw ApiError::badResponse(
            code, reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray(), body);
    }
    if (reply.error() == QNetworkReply::OperationCanceledError) {
        throw ApiError(ApiErrorKind::cancel, QStringLiteral("The request was cancelled"));
    }
    throw ApiError(ApiErrorKind::connectionError, reply.errorString());
}

// One of response and error must be set: without a response, error is dereferenced unchecked. The
// duration is empty when nothing was sent.
void logOutcome(const ApiRequest &request, const QString &requestId, std::optional<qint64> durationMs,
                const std::optional<ApiResponse> &response, const std::optional<ApiError> &error) {
    AppLogger *logger = AppLogger::instance();
    if (!logger) {
        return;
    }
    HttpLogFields fields{std::nullopt, durationMs, std::nullopt};
    if (response) {
        fields.statusCode = response->statusCode;
    } else {
        fields.statusCode = error->statusCode();
        fields.error = error->message();
    }
    logger->http(QString::fromLatin1(request.method), request.path, requestId, fields);
}

void logLeaving(const ApiRequest &request, const QString &requestId) {
    if (AppLogger *logger = AppLogger::instance()) {
        logger->http(QString::fromLatin1(request.method), request.path, requestId);
    }
}

// The standard verbs go through their own calls, which keep connections alive between requests.
// Without a body no upload device is made: with an empty one Qt never reports the request sent.
QNetworkReply *startReply(QNetworkAccessManager &network, const QNetworkRequest &networkRequest,
                          const ApiRequest &request) {
    if (request.body) {
        return request.method == "POST"
                   ? network.post(networkRequest, request.body->bytes)
                   : network.sendCustomRequest(networkRequest, request.method, request.body->bytes);
    }
    if (request.method == "GET") {
        return network.get(networkRequest);
    }
    if (request.method == "DELETE") {
        return network.deleteResource(networkRequest);
    }
    return network.sendCustomRequest(networkRequest, request.method);
}

} // namespace

QString newRequestId() {
    // The first group of a UUID is exactly eight digits long, so the cut contains no dash; with
    // braces the first character would be "{".
    return QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
}

// The parameters are references held across suspensions, so the caller must keep all four objects
// alive until the task has finished.
QCoro::Task<ApiResponse> exchange(QNetworkAccessManager &network, const ApiClientSettings &settings,
                                  SecureTokenStorage &storage, const ApiRequest &request) {
    const QString requestId = newRequestId();
    std::optional<QString> bearerToken;
    std::optional<ApiError> tokenFailure;
    try {
        bearerToken = co_await storage.getAccessToken();
    } catch (const std::exception &failure) {
        tokenFailure = ApiError(ApiErrorKind::unknown, QStringLiteral("Reading the stored token failed: ") +
                                                           QString::fromUtf8(failure.what()));
    }
    // Nothing has been sent yet, so this failure gets an outcome line without a duration and no
    // leaving line before it.
    if (tokenFailure) {
        logOutcome(request, requestId, std::nullopt, std::nullopt, tokenFailure);
        throw *tokenFailure;
    }
    const QNetworkRequest networkRequest = buildRequest(settings, request, requestId, bearerToken);
    logLeaving(request, requestId);
    QElapsedTimer clock;
    clock.start();
    ReplyHandle reply(startReply(network, networkRequest, request));
    // Declared after the reply and so destroyed before it, which means the watchdog never outlives
    // the reply it was given. A request without a body counts as 0 bytes to send.
    const RequestWatchdog watchdog(reply.get(), timeoutsFor(settings, request),
                                   request.body ? request.body->bytes.size() : 0);
    // Nothing runs between sending and this wait, so the reply cannot have finished yet.
    co_await qCoro(reply.get(), &QNetworkReply::finished);
    std::optional<ApiResponse> response;
    std::optional<ApiError> error;
    // The error is held back rather than passed straight on, so that a failed request also reaches
    // the logging call with its duration.
    try {
        response = outcome(*reply, watchdog);
    } catch (const ApiError &failure) {
        error = failure;
    }
    logOutcome(request, requestId, clock.elapsed(), response, error);
    if (error) {
        throw *error;
    }
    co_return std::move(*response);
}

} // namespace quillmarsh
