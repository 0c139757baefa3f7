// Every page and control gallery loads in light and dark, Chinese and English, without a
// single QML warning.
#include "presentation/support/page_roots.h"
#include "presentation/support/surface_catalog.h"
#include "presentation/support/surface_host.h"
#include "presentation/support/interface_test_environment.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace quillmarsh::test;

namespace {

TEST(AllSurfaces, LoadInEveryLookWithoutAQmlWarning) {
    exposePageRoots();
    putSampleLogs();
    for (const Surface &surface : allSurfaces()) {
        for (const Look &look : allLooks()) {
            SCOPED_TRACE((surface.name + " " + look.name()).toStdString());
            applyLook(look);
            SurfaceHost host(surface.size);
            ASSERT_TRUE(host.load(QUrl::fromLocalFile(sourcePath(surface.file)), surface.properties))
                << host.warnings().join("\n").toStdString();
            host.grab();
            EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join("\n").toStdString();
        }
    }
}

} // namespace
