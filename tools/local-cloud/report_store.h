#pragma once

#include "cloud_database.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmarsh::localcloud {

// A new report as the client files it.
struct NewReport {
    QString type;
    QString title;
    QString content;
    nlohmann::ordered_json images = nullptr;
    std::optional<QString> appVersion;
};

// Feedback and crash reports with their reply threads.
class ReportStore {
public:
    explicit ReportStore(CloudDatabase &database) : db_(database.connection()) {}

    // Stores the report ("pending"); the account is none for a crash report without sign-in.
    int64_t add(std::optional<int64_t> accountId, const NewReport &report);
    // The report object, or null when the account has no such report.
    nlohmann::ordered_json report(int64_t accountId, int64_t reportId);
    // The report object of any account (or none), as it was just filed.
    nlohmann::ordered_json filed(int64_t reportId);
    // {"data": the page of the account's reports, newest first, "total"}.
    nlohmann::ordered_json page(int64_t accountId, int64_t page, int64_t limit);
    // Adds a reply ("admin" marks the staff and sets "replied", any other role sets "pending").
    bool addReply(int64_t reportId, const QString &role, const QString &content);
    bool remove(int64_t accountId, int64_t reportId);
    bool hasReplied(int64_t accountId);

private:
    nlohmann::ordered_json replies(int64_t reportId);
    nlohmann::ordered_json withReplies(SqliteStatement &find);

    SqliteConnection &db_;
};

} // namespace quillmarsh::localcloud
