// A pooled worker thread that wrote an archive (libzip draws the names of its temporary files from
// the crypto library) may still be ending while the process exits: the crypto library must keep
// its state through the exit handlers, never free it under that thread.
#include "platform/zip_writer.h"
#include "support/test_environment.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>

#include <openssl/crypto.h>

#include <cstdlib>

namespace {

constexpr const char *kChildFolderVariable = "QUILLMARSH_CRYPTO_EXIT_FOLDER";
constexpr int kCryptoStateFreed = 3;

// Registered before the crypto library is first used, so it runs after any exit handler of the
// library's own: answers through the exit code whether the library is still whole by then.
void reportCryptoStateAtExit() {
    const bool whole = OPENSSL_init_crypto(0, nullptr) == 1;
    std::_Exit(whole ? EXIT_SUCCESS : kCryptoStateFreed);
}

// Runs only in the child started below: one archive written on the pool, then the exit.
TEST(CryptoLibraryChild, WritesAnArchiveOnThePoolAndExits) {
    const QString folder = qEnvironmentVariable(kChildFolderVariable);
    if (folder.isEmpty()) {
        GTEST_SKIP() << "runs only as the child of CryptoLibrary.StaysWholeThroughTheExitOfAProcessThatZipped";
    }
    std::atexit(reportCryptoStateAtExit);
    QtConcurrent::run([folder] {
        quillmarsh::platform::ZipWriter writer(folder + "/a.zip");
        writer.addFile(folder + "/a.txt", QStringLiteral("a.txt"));
        writer.close();
    }).waitForFinished();
}

TEST(CryptoLibrary, StaysWholeThroughTheExitOfAProcessThatZipped) {
    const quillmarsh::test::TempFolder root;
    root.write("a.txt", "text");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildFolderVariable, root.path());
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CryptoLibraryChild.*"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const std::string printed = child.readAll().toStdString();

    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << printed;
    EXPECT_EQ(child.exitCode(), EXIT_SUCCESS) << printed;
    EXPECT_TRUE(QFileInfo::exists(root.file("a.zip"))) << printed;
}

} // namespace
