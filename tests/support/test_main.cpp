// Every test process runs with its own data folder and home, so no test ever
// touches the real user's folders, and one event loop for awaited tasks.
#include "platform/crypto_library.h"
#include "support/test_environment.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    quillmarsh::platform::initCryptoLibrary();
    quillmarsh::test::TestEnvironment::setUpProcess();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    quillmarsh::test::TestEnvironment::tearDownProcess();
    return rc;
}
