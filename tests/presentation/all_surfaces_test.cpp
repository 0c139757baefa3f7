// Every page and control gallery loads in light and dark, Chinese and English, without a
// single QML warning; every text of the kit on it fits its item; and every text on it reads
// against what is drawn behind it, also after the page, already open, follows a switch of the
// theme to the other brightness and back.
#include "presentation/support/drawn_contrast.h"
#include "presentation/support/page_roots.h"
#include "presentation/support/surface_catalog.h"
#include "presentation/support/surface_host.h"
#include "presentation/support/interface_test_environment.h"
#include "presentation/support/text_fit.h"

#include <QUrl>
#include <gtest/gtest.h>

using namespace quillmarsh::test;

namespace {

void expectReadable(SurfaceHost &host, const QString &shown) {
    SCOPED_TRACE(shown.toStdString());
    const QStringList faint = textsThatReadPoorly(host.view(), host.grab());
    EXPECT_TRUE(faint.isEmpty()) << faint.join("\n").toStdString();
}

TEST(AllSurfaces, LoadInEveryLookWithoutAQmlWarningAndReadInItAndAfterASwitch) {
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
            expectReadable(host, QStringLiteral("as loaded"));
            EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join("\n").toStdString();
            const QStringList unfit = textsThatDoNotFit(host.view().contentItem());
            EXPECT_TRUE(unfit.isEmpty()) << unfit.join("\n").toStdString();

            applyLook(look.switched());
            expectReadable(host, "switched to " + look.switched().theme);
            applyLook(look);
            expectReadable(host, "switched back to " + look.theme);
        }
    }
}

} // namespace
