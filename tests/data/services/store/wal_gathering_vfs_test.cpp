// The store's commits reach the write-ahead log gathered into one write each: what they wrote
// must read back, whole and in order, through a plain connection of the system's own layer
// while the store still holds the file, for small commits, commits larger than one write can
// carry, and after a large transaction that failed.
#include "data/store_fixture.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace quillmarsh {
namespace {

// A second connection to the file through SQLite's default layer, as another program would read it.
class PlainReader {
public:
    explicit PlainReader(const QString &path) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            throw std::runtime_error("cannot open the store");
        }
    }
    ~PlainReader() { sqlite3_close(db_); }

    std::string text(const char *sql) const {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
        std::string value;
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            value = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        }
        sqlite3_finalize(stmt);
        return value;
    }

private:
    sqlite3 *db_ = nullptr;
};

OperationLog recordWithMessage(int size) {
    OperationLog log;
    log.uid = QStringLiteral("u");
    log.message = QString(size, u'm');
    return log;
}

void addRecords(Store &store, int count, int messageSize) {
    store.write([&] {
        for (int i = 0; i < count; ++i) {
            OperationLog log = recordWithMessage(messageSize);
            store.operationLogs().put(log);
        }
    });
}

TEST(WalGatheringVfsTest, CommitsOfEverySizeReadBackThroughAPlainConnection) {
    test::TempFolder folder;
    const QString path = folder.file("gathered.sqlite");
    Store store(path);
    for (int i = 0; i < 50; ++i) {
        addRecords(store, 1, 100);
    }
    // About 3 MiB in one commit: several writes of the largest size the system layer takes.
    addRecords(store, 1500, 2000);
    // A transaction too large for the page cache writes pages to the log before it fails.
    EXPECT_THROW(store.write([&] {
        addRecords(store, 6000, 2000);
        throw std::runtime_error("cancelled");
    }),
                 std::runtime_error);
    addRecords(store, 1, 100);

    PlainReader reader(path);
    EXPECT_EQ(reader.text("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(reader.text(R"(SELECT count(*) FROM "OperationLog")"), "1551");
    EXPECT_EQ(reader.text(R"(SELECT "total" FROM "OperationLogCount" WHERE "uid" = 'u')"), "1551");
    EXPECT_EQ(reader.text(R"(SELECT sum(length("message")) FROM "OperationLog")"),
              std::to_string(51 * 100 + 1500 * 2000));
}

} // namespace
} // namespace quillmarsh
