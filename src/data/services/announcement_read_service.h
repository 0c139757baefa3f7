#pragma once

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

namespace quillmarsh {

// Which announcements the user has seen, kept under "read_announcement_ids" in the settings
// store. Settings-store failures reach the caller.
class AnnouncementReadService {
public:
    AnnouncementReadService() = delete;

    static QCoro::Task<QSet<QString>> getReadAnnouncementIds();
    // Stores the stored ids in their order followed by the new ones in the given order,
    // without repeats.
    static QCoro::Task<void> markMultipleAsRead(QStringList ids);
};

} // namespace quillmarsh
