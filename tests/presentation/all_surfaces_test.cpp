// Every page and control gallery loads in light and dark, Chinese and English, without a
// single QML warning, and every text of the kit on it fits its item.
#include "presentation/support/page_roots.h"
#include "presentation/support/surface_catalog.h"
#include "presentation/support/surface_host.h"
#include "presentation/support/interface_test_environment.h"
#include "presentation/support/text_fit.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace quillmarsh::test;

namespace {

TEST(AllSurfaces, LoadInEveryLookWithoutAQmlWarning) {
    exposePageRoots();
    putSampleLogs();
    putSampleWorkspace();
    for (const Surface &surface : allSurfaces()) {
        for (const Look &look : allLooks()) {
            SCOPED_TRACE((surface.name + " " + look.name()).toStdString());
            applyLook(look);
            const SurfaceScene scene(surface);
            SurfaceHost host(surface.size);
            ASSERT_TRUE(host.load(QUrl::fromLocalFile(sourcePath(surface.file)), surface.properties))
                << host.warnings().join("\n").toStdString();
            host.grab();
            EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join("\n").toStdString();
            const QStringList unfit = textsThatDoNotFit(host.view().contentItem());
            EXPECT_TRUE(unfit.isEmpty()) << unfit.join("\n").toStdString();
        }
    }
}

} // namespace
