#pragma once

#include "platform/date_time.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace quillmarsh {

// One message of a report's thread; role "admin" marks the service's staff.
struct ReplyItem {
    QString role;
    QString content;
    std::optional<QStringList> images;
    DateTime createdAt;

    static ReplyItem fromJson(const nlohmann::ordered_json &json);
};

// A feedback or crash report with its reply thread. Decoding also checks the types of the
// keys it does not keep ("type", "uid", "platformInfo", "occurrenceCount").
struct Report {
    qint64 id = 0;
    QString title;
    QString content;
    std::optional<QStringList> images;
    std::optional<QString> appVersion;
    // "pending", "replied", "accepted", "closed" or any other text the service sends.
    QString status;
    std::optional<QList<ReplyItem>> replies;
    DateTime createdAt;
    DateTime updatedAt;

    static Report fromJson(const nlohmann::ordered_json &json);
};

// One page of the user's reports, in the service's order.
struct ReportListResult {
    QList<Report> data;
    qint64 total = 0;

    static ReportListResult fromJson(const nlohmann::ordered_json &json);
};

} // namespace quillmarsh
