// Qt Quick Test of the controls, offscreen: tests/presentation/qml/tst_*.qml, with the QML
// module, the control style and the interface preferences ready.
#include "presentation/support/interface_test_environment.h"
#include "presentation/ui_module.h"
#include "support/test_environment.h"

#include <QObject>
#include <QQmlEngine>
#include <QtQuickTest>

namespace {

class InterfaceTestSetup : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable() {
        quillmarsh::test::TestEnvironment::setUpProcess();
        quillmarsh::test::prepareInterfaceTestApplication();
    }
    void qmlEngineAvailable(QQmlEngine *engine) { quillmarsh::attachInterface(*engine); }
    void cleanupTestCase() { quillmarsh::test::TestEnvironment::tearDownProcess(); }
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(quillmarsh_interface, InterfaceTestSetup)

#include "qml_tests_main.moc"
