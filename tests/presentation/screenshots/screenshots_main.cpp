// Draws every page and control gallery in every look into PNG files for a person to look at:
// build/screenshots/<surface>-<theme>-<language>.png. Runs on a real X server (Xvfb), with a
// keyring of its own for the tokens of the user it signs in.
#include "platform/crypto_library.h"
#include "presentation/support/interface_test_environment.h"
#include "presentation/support/page_roots.h"
#include "presentation/support/surface_catalog.h"
#include "presentation/support/surface_host.h"
#include "support/test_environment.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QUrl>

#include <cstdio>

using namespace quillmarsh::test;

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    quillmarsh::platform::initCryptoLibrary();
    TestEnvironment::setUpProcess();
    prepareInterfaceTests();
    QGuiApplication app(argc, argv);
    prepareInterfaceTestApplication();
    exposePageRoots();
    putSampleLogs();
    putSampleWorkspace();
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    int failures = 0;
    for (const Surface &surface : allSurfaces()) {
        for (const Look &look : allLooks()) {
            applyLook(look);
            const SurfaceScene scene(surface);
            SurfaceHost host(surface.size);
            const QString file = folder + "/" + surface.name + "-" + look.name() + ".png";
            if (!host.load(QUrl::fromLocalFile(sourcePath(surface.file)), surface.properties) ||
                !host.grab().save(file)) {
                std::fprintf(stderr, "cannot draw %s\n", qPrintable(file));
                ++failures;
            }
        }
    }
    TestEnvironment::tearDownProcess();
    return failures == 0 ? 0 : 1;
}
