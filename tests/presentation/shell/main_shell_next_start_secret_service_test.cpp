// The main shell over the real root objects and a user signed in through the local stand-in of
// the cloud: the status bar at a start that follows a skipped update.
#include "presentation/root_objects.h"
#include "presentation/support/surface_host.h"
#include "presentation/support/user_session.h"
#include "presentation/theme/theme_manager.h"
#include "presentation/ui_module.h"
#include "presentation/view_models/user_view_model.h"

#include "data/services/settings_store.h"
#include "services/cloud/version_service.h"
#include "presentation/shell/shell_fixture.h"
#include "support/process_services.h"

#include <QQuickItem>

using namespace quillmarsh;

namespace {

class MainShellNextStartTest : public test::ShellFixture {
protected:
    QQuickItem *item(const QString &objectName) const {
        return host->view().contentItem()->findChild<QQuickItem *>(objectName);
    }

    bool shown(const QString &objectName) const {
        const QQuickItem *found = item(objectName);
        return found != nullptr && found->isVisible();
    }
};

// The update check runs once per process: a version skipped at an earlier start puts the dot on
// the version label once the first-frame check has answered.
TEST_F(MainShellNextStartTest, AVersionSkippedEarlierDotsTheLabelAfterTheFirstFrameCheck) {
    SettingsStore().setString("dismissed_version", "2.0.0");
    server->publishRelease({{"latestVersion", "2.0.0"},
                            {"latestBuild", AppInfo::instance().buildNumberInt() + 1},
                            {"minBuild", 0}});
    test::awaitTask(VersionService::instance().init());
    signIn(QStringLiteral("frank"));
    loadShell();
    EXPECT_TRUE(test::waitUntil([&] { return shown("statusVersionDot"); }));
    EXPECT_TRUE(item("statusVersionArea")->isEnabled());
    EXPECT_EQ(item("updateDialog"), nullptr);
    EXPECT_TRUE(host->warnings().isEmpty()) << host->warnings().join('\n').toStdString();
}

} // namespace
