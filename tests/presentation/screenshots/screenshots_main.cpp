// Draws every page and control gallery in every look into PNG files for a person to look at:
// build/screenshots/<surface>-<theme>-<language>.png, and the same page left open after a
// switch to the other theme as <surface>-<theme>-<language>-switch.png. Runs on a real X server
// (Xvfb), with a keyring of its own for the tokens of the user it signs in.
#include "platform/crypto_library.h"
#include "presentation/support/interface_test_environment.h"
#include "presentation/support/page_roots.h"
#include "presentation/support/surface_catalog.h"
#include "presentation/support/surface_host.h"
#include "support/test_environment.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QUrl>

#include <cstdio>

using namespace quillmarsh::test;

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder> [surface name pattern]\n", argv[0]);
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
    // Only the surfaces whose names match, when a pattern is given.
    const QRegularExpression wanted(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    for (const Surface &surface : allSurfaces()) {
        if (!wanted.match(surface.name).hasMatch()) {
            continue;
        }
        for (const Look &look : allLooks()) {
            applyLook(look);
            const SurfaceScene scene(surface);
            SurfaceHost host(surface.size);
            const QString file = folder + "/" + surface.name + "-" + look.name() + ".png";
            if (!host.load(QUrl::fromLocalFile(sourcePath(surface.file)), surface.properties) ||
                !host.grab().save(file)) {
                std::fprintf(stderr, "cannot draw %s\n", qPrintable(file));
                ++failures;
                continue;
            }
            // The same page, left open, after the theme switched to the other brightness.
            applyLook(look.switched());
            const QString switched = folder + "/" + surface.name + "-" + look.switched().name() + "-switch.png";
            if (!host.grab().save(switched)) {
                std::fprintf(stderr, "cannot draw %s\n", qPrintable(switched));
                ++failures;
            }
        }
    }
    TestEnvironment::tearDownProcess();
    return failures == 0 ? 0 : 1;
}
