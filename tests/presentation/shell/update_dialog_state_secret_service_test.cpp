// The update dialog's behaviour over the real installer road: real HTTPS downloads from the
// local stand-in of the cloud, its release key, and the stored skipped version.
#include "presentation/shell/update_dialog_state.h"

#include "core/app_info.h"
#include "data/services/settings_store.h"
#include "l10n/app_localizations.h"
#include "presentation/shell/status_bar_state.h"
#include "services/cloud/update_download_service.h"
#include "services/cloud/version_service.h"
#include "support/host_process.h"
#include "support/local_cloud_fixture.h"
#include "presentation/support/surface_host.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QQuickItem>
#include <QTest>

using namespace quillmarsh;

namespace {

// Adds to the local cloud an HTTPS server whose certificate this process trusts, and a download
// service that checks against that server's release key. Temporary files and the installer's
// output go into the fixture's own folder.
class UpdateDialogStateTest : public test::LocalCloudFixture {
protected:
    void SetUp() override {
        // The base comes first: the lines below need its server and folder.
        LocalCloudFixture::SetUp();
        qputenv("TMPDIR", folder.mkdir("tmp").toUtf8());
        // Names the file the test installer writes when it runs. Its existence is how the tests
        // tell that the installer was really started.
        qputenv(localcloud::LocalCloudServer::kInstallerOutputVariable, installerOutput().toUtf8());
        ASSERT_NE(server->startTls(), 0);
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        trusting.addCaCertificate(server->tlsCertificate());
        // The default configuration applies to the whole process, so HTTPS connections made later
        // accept the server's certificate without being told about it.
        QSslConfiguration::setDefaultConfiguration(trusting);
        downloads = std::make_unique<UpdateDownloadService>(server->releasePublicKey());
    }

    // TMPDIR points into this test's folder and is seen by the whole process, so it must not
    // outlast the test.
    void TearDown() override { qunsetenv("TMPDIR"); }

    QString installerOutput() const { return folder.file("installer-arguments.txt"); }

    qint64 thisBuild() const { return AppInfo::instance().buildNumberInt(); }

    // The build is one above the running one, so the release counts as newer whatever the current
    // build number is. Hash, signature and minimum build keep their defaults; tests that need them
    // set them afterwards.
    VersionInfo release(const QString &downloadUrl, bool forced = false) const {
        VersionInfo info;
        info.latestVersion = QStringLiteral("2.0.0");
        info.latestBuild = thisBuild() + 1;
        info.forceUpdate = forced;
        info.downloadUrl = downloadUrl;
        return info;
    }

    // Address, hash and signature are taken from the same publication, so they belong together and
    // the download passes verification. A test that wants a failure replaces one of them.
    VersionInfo publishedRelease(bool forced = false) const {
        const localcloud::PublishedInstaller published =
            server->publishInstaller("setup.bin", localcloud::LocalCloudServer::testInstaller());
        VersionInfo info = release(published.url, forced);
        info.sha256 = published.sha256;
        info.signature = published.signature;
        return info;
    }

    // The installer is a process of its own and may write its file after the download task has
    // ended, so this waits up to 30 seconds and does not look just once.
    bool installerRan() const {
        return test::waitUntil([&] { return QFile::exists(installerOutput()); }, 30000);
    }

    std::unique_ptr<UpdateDownloadService> downloads;
};

TEST_F(UpdateDialogStateTest, TitleDateProgressTextAndWhatForcesTheUpdate) {
    VersionInfo dated = release(QString());
    dated.releaseDate = DateTime::fromQDateTime(QDateTime(QDate(2026, 3, 5), QTime(12, 0)));
    EXPECT_EQ(UpdateDialogState(dated, *downloads).releaseDateText(), "2026-03-05");
    EXPECT_EQ(UpdateDialogState(release(QString()), *downloads).releaseDateText(), "");

    // 45.6 percent is rounded to 46; cutting off the fraction would give 45.
    EXPECT_EQ(UpdateDialogState::percentOf(0.456), 46);
    EXPECT_EQ(AppLocalizations("zh").t("downloadingProgress", {{"percent", "46"}}), "正在下载 46%...");

    EXPECT_FALSE(UpdateDialogState(release(QString()), *downloads).isForced());
    EXPECT_TRUE(UpdateDialogState(release(QString(), true), *downloads).isForced());
    // The force flag is off here. The running build lies one below the minimum, and that alone
    // must force the update.
    VersionInfo belowMinimum = release(QString());
    belowMinimum.minBuild = thisBuild() + 1;
    EXPECT_TRUE(UpdateDialogState(belowMinimum, *downloads).isForced());
}

TEST_F(UpdateDialogStateTest, AVerifiedInstallerStartsAndEndsTheWindowProcess) {
    UpdateDialogState dialog(publishedRelease(), *downloads);
    QSignalSpy started(&dialog, &UpdateDialogState::installerStarted);
    std::vector<double> progress;
    // Records the progress at each change signal. Only the last value is checked below, since the
    // number of steps depends on how the data arrives.
    QObject::connect(&dialog, &UpdateDialogState::changed, [&] { progress.push_back(dialog.progress()); });
    test::awaitTask(dialog._startDownload());
    EXPECT_EQ(started.count(), 1);
    EXPECT_TRUE(installerRan());
    EXPECT_FALSE(dialog.hasFailed());
    ASSERT_FALSE(progress.empty());
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
}

TEST_F(UpdateDialogStateTest, AFailedAttemptShowsTheErrorAndTheButtonsAgainAndARetryClearsIt) {
    VersionInfo info = publishedRelease();
    // Hash and signature still describe the genuine installer while the address serves the altered
    // copy. The download itself can succeed, so it is the verification that has to stop the
    // installer.
    info.downloadUrl = server->publishTamperedCopy("setup.bin", localcloud::LocalCloudServer::testInstaller());
    UpdateDialogState dialog(info, *downloads);
    QSignalSpy closing(&dialog, &UpdateDialogState::closeRequested);
    test::awaitTask(dialog._startDownload());
    EXPECT_TRUE(dialog.hasFailed());
    EXPECT_FALSE(dialog.isDownloading());
    EXPECT_FALSE(QFile::exists(installerOutput()));
    // The offer is not forced, so the failure leaves the dialog open for another try.
    EXPECT_EQ(closing.count(), 0);

    // A retry starts clean: no error while it downloads.
    bool errorWhileDownloading = false;
    // The flag gathers over all change signals: one moment with both states set is remembered,
    // even though the final state is a failure again because the address still serves the altered
    // copy.
    QObject::connect(&dialog, &UpdateDialogState::changed, [&] {
        errorWhileDownloading |= dialog.isDownloading() && dialog.hasFailed();
    });
    test::awaitTask(dialog._startDownload());
    EXPECT_FALSE(errorWhileDownloading);
    EXPECT_TRUE(dialog.hasFailed());
}

TEST_F(UpdateDialogStateTest, AForcedUpdateWithoutHttpsFailsAndClosesItselfTwoSecondsLater) {
    // Three ways of not being HTTPS: another scheme, the server's plain address, and no address at
    // all.
    for (const QString &address : {QStringLiteral("ftp://127.0.0.1/setup.bin"),
                                   server->baseUrl() + "/downloads/setup.bin", QString()}) {
        SCOPED_TRACE(address.toStdString());
        UpdateDialogState dialog(release(address, true), *downloads);
        QSignalSpy closing(&dialog, &UpdateDialogState::closeRequested);
        QSignalSpy dismissed(&dialog, &UpdateDialogState::dismissed);
        // Started before upgrade(), so the measured time covers the whole closing delay. With a
        // delay of 2000 ms, the check below asks for at least 1500 ms.
        QElapsedTimer clock;
        clock.start();
        dialog.upgrade();
        ASSERT_TRUE(test::waitUntil([&] { return dialog.hasFailed(); }));
        // The error has to be visible first; the close follows only after the delay.
        EXPECT_EQ(closing.count(), 0);
        ASSERT_TRUE(test::waitUntil([&] { return closing.count() == 1; }));
        // Timers may fire a little early; the close is not at once.
        EXPECT_GE(clock.elapsed(), UpdateDialogState::kForcedCloseDelayMs * 3 / 4);
        EXPECT_EQ(dismissed.count(), 1);
    }
    // The plain address leads to this very server, so a request made before the scheme was refused
    // would show up here.
    for (const auto &request : server->receivedRequests()) {
        EXPECT_FALSE(request.path.startsWith("/downloads")) << request.path.toStdString();
    }
}

TEST_F(UpdateDialogStateTest, ADialogClosedWhileDownloadingStillStartsTheInstallerButKeepsTheWindow) {
    UpdateDialogState dialog(publishedRelease(), *downloads);
    QSignalSpy started(&dialog, &UpdateDialogState::installerStarted);
    // A QCoro task starts running when it is called, up to its first suspension, so the download
    // is already under way when the dialog is marked closed.
    QCoro::Task<void> downloading = dialog._startDownload();
    dialog.markClosed();
    // Created after markClosed(), so changes from the start of the download are not counted and
    // any change counted here came from a closed dialog.
    QSignalSpy changes(&dialog, &UpdateDialogState::changed);
    test::awaitTask(std::move(downloading));
    EXPECT_TRUE(installerRan());
    // The installer runs, but the signal that would end the window process is withheld from a
    // dialog already closed.
    EXPECT_EQ(started.count(), 0);
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(UpdateDialogStateTest, DontRemindSkipsTheVersionForTheNextStartAndDotsTheStatusBar) {
    // A skipped version stored earlier would hide the dialog and set the status bar's mark before
    // the test begins.
    SettingsStore().remove("dismissed_version");
    // A minimum build of 0 keeps the release optional, so it can be skipped.
    server->publishRelease({{"latestVersion", "2.0.0"}, {"latestBuild", thisBuild() + 1}, {"minBuild", 0}});
    // The dialog and the status bar below are built without an offer, so the shared instance has
    // to know the release before either exists.
    VersionService &versions = VersionService::instance();
    test::awaitTask(versions.init());
    test::awaitTask(versions.checkVersion());
    ASSERT_TRUE(versions.shouldShowUpdateDialog());
    StatusBarState status;
    EXPECT_FALSE(status.hasSkippedUpdate());
    EXPECT_FALSE(status.canOpenUpdate());

    UpdateDialogState dialog;
    QSignalSpy closing(&dialog, &UpdateDialogState::closeRequested);
    QSignalSpy dismissed(&dialog, &UpdateDialogState::dismissed);
    QSignalSpy statusChanges(&status, &StatusBarState::changed);
    dialog.dontRemind();
    EXPECT_EQ(closing.count(), 1);
    EXPECT_EQ(dismissed.count(), 1);
    // The close signals are there at once, while the status bar may follow later, so its change is
    // waited for before the stored version is read.
    ASSERT_TRUE(test::waitUntil([&] { return statusChanges.count() > 0; }));
    EXPECT_EQ(SettingsStore().getString("dismissed_version"), QStringLiteral("2.0.0"));
    EXPECT_TRUE(status.hasSkippedUpdate());
    EXPECT_TRUE(status.canOpenUpdate());
    EXPECT_EQ(status.latestVersion(), "2.0.0");

    // A new object has none of the choice in memory, as after a program start, so it can learn of
    // the skipped version only from the stored setting.
    VersionService nextStart;
    test::awaitTask(nextStart.init());
    test::awaitTask(nextStart.checkVersion());
    EXPECT_FALSE(nextStart.shouldShowUpdateDialog());
    EXPECT_TRUE(nextStart.hasSkippedUpdate());
}

TEST_F(UpdateDialogStateTest, AForcedOfferShowsOnlyUpgradeAndStaysOnAClickOutside) {
    VersionInfo info = release(QString(), true);
    info.releaseDate = DateTime::fromQDateTime(QDateTime(QDate(2026, 3, 5), QTime(12, 0)));
    // Declared before the host, so it outlives the view that holds a bare pointer to it.
    UpdateDialogState offer(info, *downloads);
    test::SurfaceHost host(QSize(900, 600));
    ASSERT_TRUE(host.load(QUrl::fromLocalFile(qEnvironmentVariable("QUILLMARSH_SOURCE_DIR") +
                                              "/tests/presentation/surfaces/UpdateDialogGallery.qml"),
                          {{"offer", QVariant::fromValue<QObject *>(&offer)}}))
        << host.warnings().join('\n').toStdString();
    // Looks items up by object name and gives nullptr for a missing one. The wait below therefore
    // has to come before the lookups that use the result directly.
    const auto find = [&](const char *name) { return host.view().contentItem()->findChild<QObject *>(name); };
    ASSERT_TRUE(test::waitUntil([&] { return find("updateDialogUpgrade") != nullptr; }));
    EXPECT_TRUE(find("updateDialogUpgrade")->property("visible").toBool());
    EXPECT_FALSE(find("updateDialogDontRemind")->property("visible").toBool());
    EXPECT_EQ(find("updateDialogTitle")->property("text").toString(), "V2.0.0   2026-03-05");

    // A point near the corner of the 900 by 600 window, away from the dialog. The click must
    // neither remove the dialog nor close the offer.
    QTest::mouseClick(&host.view(), Qt::LeftButton, {}, QPoint(10, 10));
    host.grab();
    EXPECT_NE(find("updateDialog"), nullptr);
    EXPECT_TRUE(offer.isOpen());
    EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join('\n').toStdString();
}

} // namespace
