#pragma once

#include "data/services/api/report_records.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace quillmarsh {

// How the feedback pages show a report's status: the text key of a known status (empty for any
// other, which shows the status word itself) and the tag colour of its bar and badge, by its
// name in the tag palette.
QString feedbackStatusKey(const QString &status);
QString feedbackStatusTag(const QString &status);

// "2024-03-05 09:07" and "03-05 09:07" from the time's own fields as received.
QString feedbackListTime(const DateTime &time);
QString feedbackThreadTime(const DateTime &time);

// A report card of the list: {id, title, status, statusKey, statusTag, created, replied}.
QVariantMap feedbackCardRow(const Report &report);
// The thread of a report: the report itself as the user's entry, then its replies, each
// {admin, content, images, time}.
QVariantList feedbackThreadRows(const Report &report);

// Reports read from the service's JSON form, for the page galleries; bad text gives none.
QList<Report> feedbackReportsFromJson(const QString &json);

} // namespace quillmarsh
