// The workspace's protection list, shown in its page for a user signed in through the stand-in of
// the cloud, while the command line's requests change the user's protection rules.
#include "presentation/support/interface_test_environment.h"
#include "presentation/support/surface_host.h"
#include "presentation/support/surface_session.h"
#include "services/cli/handler/cli_command_handler.h"
#include "services/tools/tool_service.h"

#include "support/await_task.h"
#include "support/test_environment.h"

#include <QAbstractItemModel>
#include <QQuickItem>
#include <QUrl>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

using namespace quillmarsh;

namespace {

using Json = CliCommandHandler::Json;

// A row of the list as its delegates read it.
struct ShownRule {
    QString target;
    QString description;
    bool isEnabled = false;
    bool operator==(const ShownRule &) const = default;
};

void PrintTo(const ShownRule &rule, std::ostream *out) {
    *out << rule.target.toStdString() << " \"" << rule.description.toStdString() << "\" "
         << (rule.isEnabled ? "on" : "off");
}

class ProtectionListTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::signInSurfaceUser();
        host = std::make_unique<test::SurfaceHost>(QSize(1296, 729));
        ASSERT_TRUE(host->load(QUrl::fromLocalFile(test::sourcePath("tests/presentation/surfaces/RuleWorkspaceGallery.qml")),
                               {{"tab", 5}}))
            << host->warnings().join("\n").toStdString();
        QQuickItem *list = host->find(QStringLiteral("watchdogList"));
        ASSERT_NE(list, nullptr);
        rows = list->property("model").value<QAbstractItemModel *>();
        ASSERT_NE(rows, nullptr);
    }

    void TearDown() override {
        host.reset();
        test::signOutSurfaceUser();
    }

    // The command line's request, handed to the window's tool layer as its port hands it over.
    static Json request(Json fields) {
        CliCommandHandler handler(ToolService::_instance());
        const Json answer = test::awaitTask(handler.handle(std::move(fields))).read();
        EXPECT_FALSE(answer.contains("error")) << answer.dump();
        return answer;
    }

    static QString created(const QString &target) {
        const Json answer = request({{"command", "watchdog.create"}, {"target", target.toStdString()},
                                     {"type", "dir"}, {"nature", "blacklist"}});
        return QString::fromStdString(answer["data"].value("uuid", ""));
    }

    int role(const char *name) const { return rows->roleNames().key(name); }

    // The list's row of that target, or none.
    std::optional<ShownRule> shown(const QString &target) const {
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QModelIndex index = rows->index(row, 0);
            if (index.data(role("target")).toString() == target) {
                return ShownRule{target, index.data(role("description")).toString(),
                                 index.data(role("isEnabled")).toBool()};
            }
        }
        return std::nullopt;
    }

    // Whether the list shows it within a few seconds: the list reloads on the tool layer's event,
    // the deadline only ends a wait for a change that never comes.
    bool comesToShow(const QString &target, std::optional<ShownRule> wanted) const {
        return test::waitUntil([&] { return shown(target) == wanted; }, 5000);
    }

    test::TempFolder folder;
    std::unique_ptr<test::SurfaceHost> host;
    QAbstractItemModel *rows = nullptr;
};

TEST_F(ProtectionListTest, EachChangeOfTheCommandLineShowsInTheListAlsoAfterATabChange) {
    const QString guarded = folder.mkdir(QStringLiteral("guarded"));
    const QString uuid = created(guarded);
    EXPECT_TRUE(comesToShow(guarded, ShownRule{guarded, QString(), true})) << "created";

    request({{"command", "watchdog.update"}, {"uuid", uuid.toStdString()}, {"description", "Tax papers"}});
    EXPECT_TRUE(comesToShow(guarded, ShownRule{guarded, "Tax papers", true})) << "described";

    request({{"command", "watchdog.toggle"}, {"uuid", uuid.toStdString()}, {"enabled", false}, {"confirm", true}});
    EXPECT_TRUE(comesToShow(guarded, ShownRule{guarded, "Tax papers", false})) << "switched off";

    // Changed while another tab is shown: the protection tab shows it when it comes back.
    ASSERT_TRUE(host->click(QStringLiteral("workspaceTab0")));
    const QString later = folder.mkdir(QStringLiteral("later"));
    created(later);
    ASSERT_TRUE(host->click(QStringLiteral("workspaceTab5")));
    EXPECT_TRUE(comesToShow(later, ShownRule{later, QString(), true})) << "created while away";
    EXPECT_EQ(shown(guarded), (ShownRule{guarded, "Tax papers", false}));

    request({{"command", "watchdog.delete"}, {"uuid", uuid.toStdString()}, {"confirm", true}});
    EXPECT_TRUE(comesToShow(guarded, std::nullopt)) << "deleted";
    EXPECT_EQ(shown(later), (ShownRule{later, QString(), true}));
}

} // namespace
