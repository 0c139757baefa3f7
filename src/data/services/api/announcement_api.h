#pragma once

#include "data/services/api/announcement_records.h"

#include <QCoroTask>
#include <QList>

namespace quillmarsh {

// The announcements of the user's region (RegionService). Holds nothing; every call goes
// through ApiClient::instance.
class AnnouncementApi {
public:
    // The announcements in the service's order; an answer that is no list gives none. Every
    // failure, a client that is not set up included, raises one PlainMessageError
    // "Failed to load announcements: " + the underlying error's text.
    QCoro::Task<QList<AnnouncementModel>> getAnnouncements();
};

} // namespace quillmarsh
