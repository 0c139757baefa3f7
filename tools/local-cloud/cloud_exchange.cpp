/*
 * Supplies case-insensitive header lookup for requests and builders for the common kinds of reply.
 * The builders fill CloudReply by position, so they depend on the order of its fields.
 */
#include "cloud_exchange.h"

namespace quillmarsh::localcloud {

namespace {

// Returns a pointer into the given list, valid only while that list is unchanged. Null means
// absent, which lets hasHeader tell a missing header from an empty one, a difference that header()
// does not show.
const QPair<QByteArray, QByteArray> *findHeader(const QList<QPair<QByteArray, QByteArray>> &headers,
                                                const QByteArray &name) {
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

QByteArray ReceivedRequest::header(const QByteArray &name) const {
    const auto *found = findHeader(headers, name);
    return found ? found->second : QByteArray();
}

bool ReceivedRequest::hasHeader(const QByteArray &name) const {
    return findHeader(headers, name) != nullptr;
}

CloudReply CloudReply::json(const nlohmann::ordered_json &value, int status) {
    return {status, QByteArrayLiteral("application/json"), QByteArray::fromStdString(value.dump()), {}};
}

CloudReply CloudReply::error(int status, const QString &code, const QString &message) {
    return json({{"error", code.toStdString()}, {"message", message.toStdString()}}, status);
}

CloudReply CloudReply::html(const QString &page, int status) {
    // The bytes must be UTF-8 because the content type announces that charset.
    return {status, QByteArrayLiteral("text/html; charset=utf-8"), page.toUtf8(), {}};
}

CloudReply CloudReply::redirect(const QByteArray &location) {
    return {302, QByteArrayLiteral("text/plain"), QByteArray(), {{QByteArrayLiteral("Location"), location}}};
}

} // namespace quillmarsh::localcloud
