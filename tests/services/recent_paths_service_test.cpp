// The current user's common folders: newest first, at most 10, no duplicates.
#include "core/user_context.h"
#include "data/store_fixture.h"
#include "services/recent_paths_service.h"

#include <QThread>

#include <gtest/gtest.h>

namespace quillmarsh {
namespace {

// The constructor's body runs after the members are built, so the service exists before the uid is
// set and has to look the user up when it is called. The user context is shared by the whole
// process; the reset keeps "u" out of later tests.
class RecentPathsServiceTest : public ::testing::Test {
protected:
    RecentPathsServiceTest() { UserContext::instance().setCurrentUid(QStringLiteral("u")); }
    ~RecentPathsServiceTest() override { UserContext::instance().reset(); }

    // Distinct creation times however fast the machine.
    void add(const QString &path, const std::optional<QString> &cloudId = std::nullopt) {
        service.addPath(path, cloudId);
        QThread::usleep(2);
    }

    // Declared before the service, which is built from its db and so must be destroyed first.
    test::OpenStore s;
    RecentPathsService service{s.db};
};

TEST_F(RecentPathsServiceTest, KeepsTheNewestTenAndMarksOlderRecordsDeleted) {
    // Eleven adds against a limit of ten push out /d/1 and leave /d/11 down to /d/2.
    for (int i = 1; i <= 11; ++i) {
        add(QStringLiteral("/d/%1").arg(i));
    }
    ASSERT_EQ(service.paths.size(), 10);
    EXPECT_EQ(service.paths.first(), "/d/11");
    EXPECT_EQ(service.paths.last(), "/d/2");
    // A common folder is stored as a rule named after its last path component, so "1" finds /d/1,
    // whose row stays but is marked.
    const auto oldest = s.store().rules().first(SqlFilter().equals("name", QStringLiteral("1")));
    ASSERT_TRUE(oldest);
    EXPECT_TRUE(oldest->isDeleted);
    EXPECT_EQ(oldest->kind, RuleKind::commonDir);
    EXPECT_EQ(oldest->uid, QString("u"));
}

TEST_F(RecentPathsServiceTest, AddingAListedFolderMovesItToTheFront) {
    for (int i = 1; i <= 10; ++i) {
        add(QStringLiteral("/d/%1").arg(i));
    }
    // The last record is /d/1, the oldest; finding its uuid at the front later shows that the
    // record was reused, not replaced.
    const QString uuid = service.records.last().uuid;
    add("/d/1");
    ASSERT_EQ(service.paths.size(), 10);
    EXPECT_EQ(service.paths.first(), "/d/1");
    EXPECT_EQ(service.paths.count("/d/1"), 1);
    EXPECT_EQ(service.records.first().uuid, uuid);
    EXPECT_EQ(service.paths.last(), "/d/2");

    add("/d/5", QStringLiteral("cloud-5")); // a cloud id given for a listed folder becomes its uuid
    EXPECT_EQ(service.records.first().uuid, "cloud-5");
    EXPECT_EQ(service.paths.count("/d/5"), 1);
}

TEST_F(RecentPathsServiceTest, NameIsTheLastComponentAndRemoveTakesEveryEntry) {
    add("/data/reports/", QStringLiteral("cloud-1"));
    add("plain");
    EXPECT_EQ(service.records[0].name, "plain");
    // The name is what follows the last slash, so a trailing slash leaves it empty.
    EXPECT_EQ(service.records[1].name, "");
    EXPECT_EQ(service.records[1].sourceDirs, QStringList{"/data/reports/"});
    EXPECT_EQ(service.records[1].uuid, "cloud-1");

    Rule twice;
    twice.uuid = "legacy-duplicate";
    twice.uid = "u";
    twice.sourceDirs = {"plain"};
    // Written past the service, since addPath would move the listed entry instead of doubling it.
    // The reload keeps both.
    LibraryRepository(s.store()).addRecentPath(twice);
    service.ensureLoaded();
    EXPECT_EQ(service.paths.count("plain"), 2);
    service.removePath("plain");
    EXPECT_EQ(service.paths, QStringList{"/data/reports/"});
}

TEST_F(RecentPathsServiceTest, ListsFollowTheCurrentUserOnReload) {
    add("/mine");
    UserContext::instance().setCurrentUid(QStringLiteral("v"));
    EXPECT_EQ(service.paths, QStringList{"/mine"}); // not told of the change
    service.ensureLoaded();
    EXPECT_TRUE(service.paths.isEmpty());
}

} // namespace
} // namespace quillmarsh
