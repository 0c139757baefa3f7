// Interface tests run on a QApplication (as the program does: the tray icon needs Widgets) with
// the control style and the icon font ready, in their own data folder like every test process.
#include "platform/crypto_library.h"
#include "presentation/support/interface_test_environment.h"
#include "support/test_environment.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    quillmarsh::platform::initCryptoLibrary();
    quillmarsh::test::TestEnvironment::setUpProcess();
    quillmarsh::test::prepareInterfaceTests();
    QApplication app(argc, argv);
    quillmarsh::test::prepareInterfaceTestApplication();
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    quillmarsh::test::TestEnvironment::tearDownProcess();
    return rc;
}
