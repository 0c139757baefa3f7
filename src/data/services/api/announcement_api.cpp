/*
 * Fetches the announcements of the current region with one GET through the shared ApiClient and
 * decodes the answer. Failures on the way are gathered into one error with a fixed opening text.
 */
#include "data/services/api/announcement_api.h"

#include "core/error_text.h"
#include "data/services/api/api_client.h"
#include "data/services/region_service.h"

#include <QUrlQuery>

#include <exception>
#include <optional>

namespace quillmarsh {

namespace {

QList<AnnouncementModel> announcementsOf(const nlohmann::ordered_json &answer) {
    QList<AnnouncementModel> announcements;
    if (!answer.is_array()) {
        return announcements;
    }
    // An entry that fromJson rejects fails the whole call; no shortened list is returned.
    for (const nlohmann::ordered_json &entry : answer) {
        announcements.append(AnnouncementModel::fromJson(entry));
    }
    return announcements;
}

} // namespace

QCoro::Task<QList<AnnouncementModel>> AnnouncementApi::getAnnouncements() {
    std::optional<QString> failure;
    // ApiClient::instance stands inside the try because it throws when the client is not
    // initialized.
    try {
        const QString path = QStringLiteral("/announcements");
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("region"), RegionService::instance()._region());
        const ApiResponse response = co_await ApiClient::instance().get(path, query);
        co_return announcementsOf(response.data);
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // Reached only after the catch has set failure, since the try ends in a return.
    throw PlainMessageError(QStringLiteral("Failed to load announcements: ") + *failure);
}

} // namespace quillmarsh
