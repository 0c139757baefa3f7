#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>

namespace quillmarsh {

// A request body as the bytes that go on the wire, so that a repeated request sends exactly
// the same bytes (a multipart upload included).
struct ApiBody {
    QByteArray bytes;
    QByteArray contentType;

    // JSON in the key order of the given object.
    static ApiBody json(const nlohmann::ordered_json &value);
};

// What an endpoint may change for one request.
struct ApiRequestOptions {
    std::optional<QByteArray> method;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<std::chrono::milliseconds> sendTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;
};

// One request as the caller made it; the client stamps it anew for every sending.
struct ApiRequest {
    QByteArray method;
    QString path;
    QUrlQuery query;
    std::optional<ApiBody> body;
    ApiRequestOptions options;
};

// A successful answer: the status, the raw body, and the body decoded when it is JSON
// (null when the body is empty or not JSON).
struct ApiResponse {
    int statusCode = 0;
    QByteArray body;
    nlohmann::ordered_json data;
};

} // namespace quillmarsh
