// The installer download: a 100 MB installer from the stand-in's TLS listener through
// UpdateDownloadService::downloadInstaller (private folder, exclusive file, SHA-256 while it
// arrives, Ed25519 check) against a bare QNetworkAccessManager GET of it to disk.
// Target: within 1.3x.
#include "local_cloud_server.h"
#include "qt_application.h"
#include "ratio_report.h"
#include "services/cloud/update_download_service.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace quillmarsh {
namespace {

// A multiple of 4, so filling the buffer as 26,214,400 quint32 values leaves no uninitialized byte
// at its end.
constexpr qsizetype kInstallerSize = 100 * 1024 * 1024;

// The stand-in with its TLS listener, trusted the ordinary way, and the published installer.
struct BenchRelease {
    // Declared first, so destroyed last: the server, whose data folder lies inside, is gone before
    // the folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<localcloud::LocalCloudServer> server;
    localcloud::PublishedInstaller installer;

    BenchRelease() {
        bench::application();
        qputenv("TMPDIR", dir.filePath("tmp").toUtf8());
        QDir().mkpath(dir.filePath("tmp"));
        localcloud::LocalCloudOptions options;
        options.dataFolder = dir.filePath("cloud");
        server = std::make_unique<localcloud::LocalCloudServer>(options);
        server->start();
        server->startTls();
        // Changes the default for the whole process, so requests without a configuration of their
        // own accept the server's certificate with verification left on.
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        trusting.addCaCertificate(server->tlsCertificate());
        QSslConfiguration::setDefaultConfiguration(trusting);
        QByteArray bytes(kInstallerSize, Qt::Uninitialized);
        QRandomGenerator generator(47);
        generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
        installer = server->publishInstaller("setup.bin", bytes);
    }

    // The first call builds the release, ahead of the timed loop; later calls share it. The
    // application object is finished inside that constructor, so it is destroyed after the
    // release.
    static BenchRelease &instance() {
        static BenchRelease release;
        return release;
    }
};

QCoro::Task<qint64> bareDownload(QNetworkAccessManager &network, QUrl url, QString target) {
    QFile file(target);
    file.open(QIODevice::WriteOnly);
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
    // Writing as data arrives keeps the reply from holding the whole installer; file and reply
    // live in the coroutine frame, so the references hold across the co_await.
    QObject::connect(reply.get(), &QIODevice::readyRead, [&] { file.write(reply->readAll()); });
    co_await qCoro(reply.get(), &QNetworkReply::finished);
    // Takes what was still buffered at finished; when nothing is left, this writes zero bytes.
    file.write(reply->readAll());
    co_return file.size();
}

void BM_DownloadAndVerify(benchmark::State &state) {
    BenchRelease &release = BenchRelease::instance();
    UpdateDownloadService service(release.server->releasePublicKey());
    for (auto _ : state) {
        const QString path = QCoro::waitFor(service.downloadInstaller(
            release.installer.url, release.installer.sha256, release.installer.signature));
        state.PauseTiming();
        QDir(QFileInfo(path).path()).removeRecursively();
        state.ResumeTiming();
    }
}
// Wall-clock time, since much of the work is waiting in the event loop. The options lengthen the
// reported name to BM_DownloadAndVerify/iterations:5/real_time, which the ratio report matches by
// its start.
BENCHMARK(BM_DownloadAndVerify)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_BareDownload(benchmark::State &state) {
    BenchRelease &release = BenchRelease::instance();
    QNetworkAccessManager network;
    const QString target = release.dir.filePath("bare.bin");
    for (auto _ : state) {
        const qint64 size = QCoro::waitFor(bareDownload(network, QUrl(release.installer.url), target));
        benchmark::DoNotOptimize(size);
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
} // namespace quillmarsh

int main(int argc, char **argv) {
    // Both names must match the registered functions. Times of 250 ms and 200 ms give 1.25, which
    // meets 1.3; the exit status is 0 whether or not the target is met.
    return quillmarsh::bench::runWithRatios(argc, argv, {{"BM_DownloadAndVerify", "BM_BareDownload", 1.3}});
}
