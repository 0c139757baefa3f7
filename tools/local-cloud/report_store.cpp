/*
 * Keeps reports and their replies in two SQLite tables and gives them back as JSON. reportRow()
 * turns a row into an object and withReplies() adds its replies, so single reads and pages have
 * the same shape. A report starts as "pending", an "admin" reply makes it "replied" and a reply of
 * another role sets it back. Reports filed without an account have a NULL account_id, which equals
 * no number in SQL, so of the reads here only filed() finds them.
 */
#include "report_store.h"

#include "data/services/store/sqlite_transaction.h"

namespace quillmarsh::localcloud {

namespace {

// reportRow() reads these by position, so a change of order or a new column in the middle has to
// be made there too.
constexpr const char *kColumns =
    "id, account_id, type, title, content, images, app_version, status, created_at, updated_at";

nlohmann::ordered_json jsonColumn(const SqliteStatement &row, int column) {
    return row.isNull(column) ? nlohmann::ordered_json()
                              : nlohmann::ordered_json::parse(row.columnUtf8(column));
}

nlohmann::ordered_json textColumn(const SqliteStatement &row, int column) {
    return row.isNull(column) ? nlohmann::ordered_json()
                              : nlohmann::ordered_json(row.columnText(column).toStdString());
}

nlohmann::ordered_json reportRow(const SqliteStatement &row) {
    return {{"id", row.columnInt64(0)},
            {"type", row.columnText(2).toStdString()},
            {"title", row.columnText(3).toStdString()},
            {"content", row.columnText(4).toStdString()},
            {"images", jsonColumn(row, 5)},
            {"appVersion", textColumn(row, 6)},
            {"status", row.columnText(7).toStdString()},
            {"uid", row.isNull(1) ? nlohmann::ordered_json() : nlohmann::ordered_json(row.columnInt64(1))},
            {"platformInfo", nullptr},
            {"occurrenceCount", 1},
            {"createdAt", row.columnText(8).toStdString()},
            {"updatedAt", row.columnText(9).toStdString()}};
}

// Sets the status and the time of change together; addReply() calls it inside its transaction.
void touch(SqliteConnection &db, int64_t reportId, const QString &status) {
    SqliteStatement update = db.prepare("UPDATE reports SET status = ?1, updated_at = ?2 WHERE id = ?3");
    update.bind(1, status);
    update.bind(2, CloudDatabase::isoText(CloudDatabase::nowMs()));
    update.bind(3, reportId);
    update.run();
}

} // namespace

int64_t ReportStore::add(std::optional<int64_t> accountId, const NewReport &report) {
    const QString now = CloudDatabase::isoText(CloudDatabase::nowMs());
    // ?7 is bound once and used twice, so a new report has equal created_at and updated_at.
    SqliteStatement insert = db_.prepare("INSERT INTO reports(account_id, type, title, content, images, "
                                         "app_version, status, created_at, updated_at) "
                                         "VALUES(?1, ?2, ?3, ?4, ?5, ?6, 'pending', ?7, ?7)");
    if (accountId) {
        insert.bind(1, *accountId);
    } else {
        insert.bindNull(1);
    }
    insert.bind(2, report.type);
    insert.bind(3, report.title);
    insert.bind(4, report.content);
    // Null images and an empty array stay distinct: null is passed as no value, while [] is stored
    // as the text "[]" and parsed back by jsonColumn().
    insert.bind(5, report.images.is_null()
                       ? std::nullopt
                       : std::optional<QString>(QString::fromStdString(report.images.dump())));
    insert.bind(6, report.appVersion);
    insert.bind(7, now);
    insert.run();
    // Has to be read before another insert on this connection replaces it.
    return db_.lastInsertRowId();
}

nlohmann::ordered_json ReportStore::replies(int64_t reportId) {
    SqliteStatement list = db_.prepare(
        "SELECT role, content, images, created_at FROM report_replies WHERE report_id = ?1 ORDER BY id");
    list.bind(1, reportId);
    nlohmann::ordered_json replies = nlohmann::ordered_json::array();
    while (list.step()) {
        replies.push_back({{"role", list.columnText(0).toStdString()},
                           {"content", list.columnText(1).toStdString()},
                           {"images", jsonColumn(list, 2)},
                           {"createdAt", list.columnText(3).toStdString()}});
    }
    return replies;
}

nlohmann::ordered_json ReportStore::report(int64_t accountId, int64_t reportId) {
    SqliteStatement find =
        db_.prepare(std::string("SELECT ") + kColumns + " FROM reports WHERE id = ?1 AND account_id = ?2");
    find.bind(1, reportId);
    find.bind(2, accountId);
    return withReplies(find);
}

nlohmann::ordered_json ReportStore::filed(int64_t reportId) {
    SqliteStatement find = db_.prepare(std::string("SELECT ") + kColumns + " FROM reports WHERE id = ?1");
    find.bind(1, reportId);
    return withReplies(find);
}

// Steps the statement by one row, so page() can call it repeatedly as a cursor. Null means no row
// is left; a found report is an object and cannot be mistaken for that end.
nlohmann::ordered_json ReportStore::withReplies(SqliteStatement &find) {
    if (!find.step()) {
        return nullptr;
    }
    nlohmann::ordered_json report = reportRow(find);
    report["replies"] = replies(find.columnInt64(0));
    return report;
}

nlohmann::ordered_json ReportStore::page(int64_t accountId, int64_t page, int64_t limit) {
    SqliteStatement list =
        db_.prepare(std::string("SELECT ") + kColumns +
                    " FROM reports WHERE account_id = ?1 ORDER BY id DESC LIMIT ?2 OFFSET ?3");
    list.bind(1, accountId);
    list.bind(2, limit);
    // Pages count from 1: page 3 with a limit of 20 skips 40 rows. A page past the end gives an
    // empty array.
    list.bind(3, (page - 1) * limit);
    nlohmann::ordered_json data = nlohmann::ordered_json::array();
    for (nlohmann::ordered_json report = withReplies(list); !report.is_null(); report = withReplies(list)) {
        data.push_back(report);
    }
    // The total covers all reports of the account, not just this page, so a client can work out
    // how many pages there are.
    SqliteStatement count = db_.prepare("SELECT COUNT(*) FROM reports WHERE account_id = ?1");
    count.bind(1, accountId);
    count.step();
    return {{"data", data}, {"total", count.columnInt64(0)}};
}

bool ReportStore::addReply(int64_t reportId, const QString &role, const QString &content) {
    SqliteTransaction transaction(db_);
    // INSERT ... SELECT takes the id from reports, so an unknown report inserts no row instead of
    // leaving a reply without a report.
    SqliteStatement insert = db_.prepare("INSERT INTO report_replies(report_id, role, content, created_at) "
                                         "SELECT id, ?2, ?3, ?4 FROM reports WHERE id = ?1");
    insert.bind(1, reportId);
    insert.bind(2, role);
    insert.bind(3, content);
    insert.bind(4, CloudDatabase::isoText(CloudDatabase::nowMs()));
    insert.run();
    // Checked before touch(), whose UPDATE would overwrite the count of changed rows. The reply
    // and the new status are committed together.
    if (db_.changes() == 0) {
        return false;
    }
    touch(db_, reportId,
          role == QLatin1String("admin") ? QStringLiteral("replied") : QStringLiteral("pending"));
    transaction.commit();
    return true;
}

bool ReportStore::remove(int64_t accountId, int64_t reportId) {
    SqliteStatement remove = db_.prepare("DELETE FROM reports WHERE id = ?1 AND account_id = ?2");
    remove.bind(1, reportId);
    remove.bind(2, accountId);
    remove.run();
    return db_.changes() > 0;
}

// True while at least one report has "admin" as its latest reply's role; a later "user" reply sets
// that report to "pending" and it no longer counts.
bool ReportStore::hasReplied(int64_t accountId) {
    SqliteStatement find =
        db_.prepare("SELECT 1 FROM reports WHERE account_id = ?1 AND status = 'replied' LIMIT 1");
    find.bind(1, accountId);
    return find.step();
}

} // namespace quillmarsh::localcloud
