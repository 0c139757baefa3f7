// The main shell over the real root objects and a user signed in through the local stand-in of
// the cloud, shown as the sign-in gate shows it.
#pragma once

#include "presentation/root_objects.h"
#include "presentation/support/surface_host.h"
#include "presentation/support/user_session.h"
#include "presentation/theme/theme_manager.h"
#include "presentation/view_models/user_view_model.h"
#include "support/local_cloud_fixture.h"
#include "support/process_services.h"

#include <memory>

namespace quillmarsh::test {

class ShellFixture : public LocalCloudFixture {
protected:
    void SetUp() override {
        processServices();
        LocalCloudFixture::SetUp();
        forgetCachedUser();
        ThemeManager::instance().setFeedbackHasReply(false);
        ThemeManager::instance().setLocale(AppLocale::parse(QStringLiteral("zh_CN")));
    }

    void TearDown() override {
        host.reset();
        stopUserServices();
    }

    // The shell once the stored sign-in is confirmed.
    void loadShell() {
        objects = std::make_unique<RootObjects>();
        objects->exposeToInterface();
        ASSERT_TRUE(waitUntil([&] { return objects->userViewModel()->isLoggedIn(); }));
        host = std::make_unique<SurfaceHost>(QSize(1296, 800));
        ASSERT_TRUE(host->load(QUrl::fromLocalFile(qEnvironmentVariable("QUILLMARSH_SOURCE_DIR") +
                                                   "/tests/presentation/surfaces/ShellGallery.qml")))
            << host->warnings().join('\n').toStdString();
    }

    std::unique_ptr<RootObjects> objects;
    std::unique_ptr<SurfaceHost> host;
};

} // namespace quillmarsh::test
