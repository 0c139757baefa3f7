// The installer road over real HTTPS to the stand-in's TLS listener: only "https://", a
// private folder per download, and nothing started unless its hash and signature hold.
#include "services/cloud/update_download_service.h"

#include "local_cloud_server.h"
#include "support/await_task.h"
#include "support/test_environment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslConfiguration>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace quillmarsh;

namespace {

// The owner's bits are left out on purpose of the mask: a file or folder is private when its
// permissions masked with this are empty.
const QFileDevice::Permissions kGroupOrOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                               QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                               QFileDevice::WriteOther | QFileDevice::ExeOther;

// Runs the service against a local server that listens on both plain HTTP and TLS. The service
// gets the server's own release key, so what the server publishes verifies unless a test spoils
// the bytes, the signature or the key.
class UpdateDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The downloads' temporary folder is this test's own.
        qputenv("TMPDIR", folder.mkdir("tmp").toUtf8());
        // The variable names the file in which the test installer writes its arguments. The
        // installer inherits it as a child process, so that file appearing is the proof of a
        // start, and its absence the proof of a refusal.
        qputenv(localcloud::LocalCloudServer::kInstallerOutputVariable, output().toUtf8());
        localcloud::LocalCloudOptions options;
        options.dataFolder = folder.file("cloud");
        server = std::make_unique<localcloud::LocalCloudServer>(options);
        // Both calls answer a port, with 0 for failure. A fatal failure here keeps the test body
        // from running.
        ASSERT_NE(server->start(), 0);
        ASSERT_NE(server->startTls(), 0);
        // Clients trust the stand-in's certificate the ordinary way, as a known authority.
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        // Added to the current default, so authorities already known stay known. The certificate
        // is asked for only after the TLS listener has started, and the default is set before the
        // service is created, because it applies to connections set up afterwards.
        trusting.addCaCertificate(server->tlsCertificate());
        QSslConfiguration::setDefaultConfiguration(trusting);
        service = std::make_unique<UpdateDownloadService>(server->releasePublicKey());
    }

    void TearDown() override { qunsetenv("TMPDIR"); }

    QString output() const { return folder.file("installer-arguments.txt"); }

    // The private download folders left in the temporary folder.
    QStringList downloadFolders() const {
        // The name pattern separates the service's folders from whatever else a test puts in
        // "tmp", such as the planted link.
        return QDir(folder.file("tmp")).entryList({"quillmarsh-update-*"}, QDir::Dirs | QDir::Hidden);
    }

    // Runs the loop until the installer wrote its arguments or a generous bound passes.
    QByteArray awaitInstallerArguments() const {
        const QDeadlineTimer bound(std::chrono::seconds(30));
        // The installer is a separate process that sends no signal to this one, so its output file
        // is polled while the loop keeps running.
        while (!QFile::exists(output()) && !bound.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return test::readFile(output());
    }

    // The message of the UpdateDownloadError the download or start raises.
    template <typename T> QString refusal(QCoro::Task<T> task) {
        // Only the service's own error counts as a refusal; any other exception passes through and
        // fails the test. A task that ends normally adds a failure and returns an empty text, so
        // the callers' checks on the message fail too.
        try {
            test::awaitTask(std::move(task));
        } catch (const UpdateDownloadError &error) {
            return error.message();
        }
        ADD_FAILURE() << "it was not refused";
        return {};
    }

    // The folder is declared first and therefore destroyed last, after the service and the server
    // whose data lies in it.
    test::TempFolder folder;
    std::unique_ptr<localcloud::LocalCloudServer> server;
    std::unique_ptr<UpdateDownloadService> service;
};

TEST_F(UpdateDownloadTest, AVerifiedInstallerIsSavedPrivatelyAndStartedWithTheThreeArguments) {
    const QByteArray installer = localcloud::LocalCloudServer::testInstaller();
    const localcloud::PublishedInstaller published = server->publishInstaller("setup.bin", installer);
    // A link planted under the installer's name in the shared temporary folder is never followed.
    const QString planted = folder.file("tmp/setup.bin");
    const QString victim = folder.write("victim.txt", "keep me");
    // Had the download been written to "tmp/setup.bin", it would have gone through the link and
    // overwritten the victim file. The later checks show the link still in place and the victim
    // unchanged.
    ASSERT_TRUE(QFile::link(victim, planted));

    std::vector<double> fractions;
    // The query is part of the request but not of the file name: "setup.bin?x=1" is saved as
    // "setup.bin".
    const QString path = test::awaitTask(service->downloadInstaller(
        published.url + "?x=1", published.sha256, published.signature,
        [&fractions](double fraction) { fractions.push_back(fraction); }));

    const QFileInfo saved(path);
    EXPECT_EQ(saved.fileName(), "setup.bin");
    // The file lies exactly one folder below the temporary folder, as "tmp/<private
    // folder>/setup.bin", so its parent is not "tmp" but its parent's parent is. That middle
    // folder is the one that must be closed to group and others.
    EXPECT_NE(saved.absolutePath(), folder.file("tmp"));
    EXPECT_EQ(QFileInfo(saved.absolutePath()).absolutePath(), folder.file("tmp"));
    EXPECT_EQ(QFileInfo(saved.absolutePath()).permissions() & kGroupOrOther, QFileDevice::Permissions());
    EXPECT_EQ(test::readFile(path), installer);
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
    EXPECT_EQ(test::readFile(victim), "keep me");
    ASSERT_FALSE(fractions.empty());
    // How many steps are announced depends on how the data arrives, so only the last one is fixed:
    // a finished download ends at exactly 1.0.
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);

    test::awaitTask(service->launchInstaller(path));
    // The launch may end before the installer has written anything, hence the wait. The installer
    // writes one argument per line, which also fixes their order.
    EXPECT_EQ(awaitInstallerArguments(), "/SILENT\n/CLOSEAPPLICATIONS\n/RESTARTAPPLICATIONS\n");
}

TEST_F(UpdateDownloadTest, APlainAddressOrOneWithoutAFileNameIsRefusedBeforeAnyRequest) {
    const localcloud::PublishedInstaller published =
        server->publishInstaller("setup.bin", localcloud::LocalCloudServer::testInstaller());
    // The same published file at the plain listener, with a valid hash and signature, so the
    // scheme is the only ground for refusal.
    const QString plain = server->baseUrl() + "/downloads/setup.bin";
    EXPECT_TRUE(refusal(service->downloadInstaller(plain, published.sha256, published.signature))
                    .contains("https://"));
    // After the query is cut off, the last path segments are nothing, ".." and ".". None of them
    // can name a file inside the private folder, and ".." would lead out of it.
    for (const QString &url : {server->tlsBaseUrl() + "/downloads/", server->tlsBaseUrl() + "/downloads/..",
                               server->tlsBaseUrl() + "/downloads/.?x=1"}) {
        EXPECT_FALSE(refusal(service->downloadInstaller(url, published.sha256, published.signature)).isEmpty());
    }
    // A refusal alone would not show when it happened; the server's list of requests shows that
    // none for a download was sent.
    for (const auto &request : server->receivedRequests()) {
        EXPECT_FALSE(request.path.startsWith("/downloads")) << request.path.toStdString();
    }
    EXPECT_TRUE(downloadFolders().isEmpty());
}

TEST_F(UpdateDownloadTest, AnInstallerThatDoesNotProveItselfIsDeletedAndNeverStarted) {
    const QByteArray installer = localcloud::LocalCloudServer::testInstaller();
    const localcloud::PublishedInstaller published = server->publishInstaller("setup.bin", installer);
    // The changed copy is requested with the hash and signature of the unchanged installer. The
    // message names the hash, so that is what stops it.
    const QString changed = server->publishTamperedCopy("changed.bin", installer);
    const localcloud::ReleaseSigner otherKey;

    EXPECT_TRUE(refusal(service->downloadInstaller(changed, published.sha256, published.signature))
                    .contains("SHA-256"));
    EXPECT_FALSE(refusal(service->downloadInstaller(published.url, published.sha256, "")).isEmpty());
    // Here the bytes and the hash are right, but the signature was made with the server's key and
    // is tested against another one, so the hash alone does not let an installer pass.
    UpdateDownloadService wrongKey(otherKey.publicKeyBase64());
    EXPECT_TRUE(refusal(wrongKey.downloadInstaller(published.url, published.sha256, published.signature))
                    .contains("signature"));
    UpdateDownloadService noKey(QString{});
    EXPECT_TRUE(refusal(noKey.downloadInstaller(published.url, published.sha256, published.signature))
                    .contains("No release verification key"));

    // Changed after the download: checked again just before the start.
    const QString path =
        test::awaitTask(service->downloadInstaller(published.url, published.sha256, published.signature));
    // Appending keeps the path and the file in place, so nothing but the content differs from what
    // was downloaded. It has to be closed before the launch, or the added line might still sit in
    // the buffer and the old hash would match.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("echo extra\n");
    file.close();
    // launchInstaller() is given only the path, so the service has to remember the expected hash
    // from the download. The refusal also deletes the file.
    EXPECT_TRUE(refusal(service->launchInstaller(path)).contains("SHA-256"));
    EXPECT_FALSE(QFile::exists(path));

    // Covers all the refusals above at once: neither a failed download nor a failed launch leaves
    // its private folder behind.
    EXPECT_TRUE(downloadFolders().isEmpty());
    EXPECT_FALSE(QFile::exists(output()));
}

TEST_F(UpdateDownloadTest, OnlyAnExistingFileDownloadedHereIsStarted) {
    const localcloud::PublishedInstaller published =
        server->publishInstaller("setup.bin", localcloud::LocalCloudServer::testInstaller());
    const QString path =
        test::awaitTask(service->downloadInstaller(published.url, published.sha256, published.signature));
    // The path is known to the service from the download, but the file is gone by the time of the
    // launch.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_FALSE(refusal(service->launchInstaller(path)).isEmpty());

    // This file has the right name, the right bytes and the right to run, and is still refused:
    // what counts is that this service downloaded that path, not what the file contains.
    const QString stranger = folder.write("setup.bin", localcloud::LocalCloudServer::testInstaller());
    QFile::setPermissions(stranger, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(refusal(service->launchInstaller(stranger)).isEmpty());
    EXPECT_FALSE(QFile::exists(output()));
}

TEST_F(UpdateDownloadTest, AStalledDownloadIsGivenUpAndRemoved) {
    const localcloud::PublishedInstaller published =
        server->publishInstaller("slow.bin", localcloud::LocalCloudServer::testInstaller());
    localcloud::PathFault stall;
    stall.stall = true;
    server->addFault("/downloads/slow.bin", stall);
    // Only the wait for data is shortened, to 500 ms; the other limits stay standard, so the
    // message "stalled" comes from that one limit and the test does not sit through the usual
    // wait.
    RequestTimeouts quick = UpdateDownloadService::standardTimeouts();
    quick.receive = std::chrono::milliseconds(500);
    UpdateDownloadService impatient(server->releasePublicKey(), quick);
    EXPECT_TRUE(refusal(impatient.downloadInstaller(published.url, published.sha256, published.signature))
                    .contains("stalled"));
    // Giving up cleans up as a failed check does: the folder made for the download is gone.
    EXPECT_TRUE(downloadFolders().isEmpty());
}

} // namespace
