// Qt Quick Test of the controls and pages, offscreen: tests/presentation/qml/tst_*.qml, with the
// QML module, the control style, the interface preferences, the program's services over this
// process's data folder, the root objects as the singleton Root and the PageFixture.
#include "presentation/support/interface_test_environment.h"
#include "presentation/support/page_fixture.h"
#include "presentation/support/page_roots.h"
#include "presentation/ui_module.h"
#include "support/test_environment.h"

#include <QApplication>
#include <QObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

namespace {

class InterfaceTestSetup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable() {
        quillmarsh::test::TestEnvironment::setUpProcess();
        quillmarsh::test::prepareInterfaceTestApplication();
        quillmarsh::test::exposePageRoots();
        fixture = new quillmarsh::test::PageFixture(this);
    }
    void qmlEngineAvailable(QQmlEngine *engine) {
        quillmarsh::attachInterface(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("PageFixture"), fixture);
    }
    void cleanupTestCase() { quillmarsh::test::TestEnvironment::tearDownProcess(); }

private:
    quillmarsh::test::PageFixture *fixture = nullptr;
};

} // namespace

// A QApplication, as the program runs on one: the folder picker is Qt's widget dialog.
int main(int argc, char **argv) {
    QTEST_SET_MAIN_SOURCE_PATH
    QApplication app(argc, argv);
    InterfaceTestSetup setup;
    return quick_test_main_with_setup(argc, argv, "quillmarsh_interface", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "qml_tests_main.moc"
