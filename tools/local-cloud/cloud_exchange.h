#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <optional>

namespace quillmarsh::localcloud {

// One request as the stand-in received it.
struct ReceivedRequest {
    QByteArray method;
    // The path with every segment decoded, e.g. "/api/v1/sync/delete/a/b" for "a%2Fb".
    QString path;
    // The path as sent, still encoded.
    QByteArray rawPath;
    // The decoded segments of the path, so that an encoded "/" stays inside its segment.
    QStringList segments;
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first header of that name (ignoring case), empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

// An answer of the stand-in.
struct CloudReply {
    int status = 200;
    QByteArray contentType = QByteArrayLiteral("application/json");
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    static CloudReply json(const nlohmann::ordered_json &value, int status = 200);
    // {"error": code, "message": message}.
    static CloudReply error(int status, const QString &code, const QString &message);
    static CloudReply html(const QString &page, int status = 200);
    static CloudReply redirect(const QByteArray &location);
};

} // namespace quillmarsh::localcloud
