/*
 * Turns report records into the maps and lists that QML reads, and reads such records from JSON
 * text. Card rows and thread rows are built by separate functions that share the status and time
 * helpers here. The functions keep no state, so a row reflects the report at the moment of the
 * call and has to be built again when the report changes.
 */
#include "presentation/feedback/feedback_report_rows.h"

#include "core/app_logger.h"
#include "core/bounded_json.h"

namespace quillmarsh {

namespace {

// Missing images become an empty list, so the "images" field holds a list in each entry.
QVariantMap threadEntry(bool admin, const QString &content, const std::optional<QStringList> &images,
                        const DateTime &time) {
    return {{QStringLiteral("admin"), admin},
            {QStringLiteral("content"), content},
            {QStringLiteral("images"), images.value_or(QStringList())},
            {QStringLiteral("time"), feedbackThreadTime(time)}};
}

} // namespace

// The comparison is exact and case-sensitive: "closed" has a key, "Closed" has none.
QString feedbackStatusKey(const QString &status) {
    if (status == QLatin1String("pending")) {
        return QStringLiteral("feedbackStatusPending");
    }
    if (status == QLatin1String("replied")) {
        return QStringLiteral("feedbackStatusReplied");
    }
    if (status == QLatin1String("accepted")) {
        return QStringLiteral("feedbackStatusAccepted");
    }
    return status == QLatin1String("closed") ? QStringLiteral("feedbackStatusClosed") : QString();
}

// "pending" has no branch of its own: it shares grey with unknown statuses.
QString feedbackStatusTag(const QString &status) {
    if (status == QLatin1String("replied")) {
        return QStringLiteral("blue");
    }
    if (status == QLatin1String("accepted")) {
        return QStringLiteral("green");
    }
    return status == QLatin1String("closed") ? QStringLiteral("darkGrey") : QStringLiteral("grey");
}

QString feedbackListTime(const DateTime &time) {
    return time.toQDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString feedbackThreadTime(const DateTime &time) {
    return time.toQDateTime().toString(QStringLiteral("MM-dd HH:mm"));
}

// The raw status travels beside its key, so the page still has a word to show when the key is
// empty.
QVariantMap feedbackCardRow(const Report &report) {
    return {{QStringLiteral("id"), report.id},
            {QStringLiteral("title"), report.title},
            {QStringLiteral("status"), report.status},
            {QStringLiteral("statusKey"), feedbackStatusKey(report.status)},
            {QStringLiteral("statusTag"), feedbackStatusTag(report.status)},
            {QStringLiteral("created"), feedbackListTime(report.createdAt)},
            {QStringLiteral("replied"), report.status == QLatin1String("replied")}};
}

QVariantList feedbackThreadRows(const Report &report) {
    // The report's own text carries no role, so its entry is marked as not admin. It is there even
    // without replies: a report with 2 replies gives 3 rows.
    QVariantList rows{threadEntry(false, report.content, report.images, report.createdAt)};
    for (const ReplyItem &reply : report.replies.value_or(QList<ReplyItem>())) {
        rows.append(threadEntry(reply.role == QLatin1String("admin"), reply.content, reply.images, reply.createdAt));
    }
    return rows;
}

// Reading is all or nothing: if the third item cannot be converted, the two already read are
// dropped as well.
QList<Report> feedbackReportsFromJson(const QString &json) {
    QList<Report> reports;
    std::string why;
    const nlohmann::ordered_json items = parseStoredJson<nlohmann::ordered_json>(json.toStdString(), &why);
    // A syntax error arrives as a discarded value, while a wrong field in an item arrives as an
    // exception below; both end in a log line and an empty list.
    if (items.is_discarded()) {
        AppLogger::debug(QStringLiteral("FeedbackPage"), QStringLiteral("unreadable reports: ") + QString::fromStdString(why));
        return {};
    }
    try {
        for (const auto &item : items) {
            reports.append(Report::fromJson(item));
        }
    } catch (const std::exception &error) {
        AppLogger::debug(QStringLiteral("FeedbackPage"), QStringLiteral("unreadable reports: ") + QString::fromUtf8(error.what()));
        return {};
    }
    return reports;
}

} // namespace quillmarsh
