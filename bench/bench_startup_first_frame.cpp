// The window start-up of the real executable, in a fresh data folder and signed in through the
// local stand-in of the cloud, until it logs its first frame ("首帧渲染完成"), beside an empty
// QML window started the same way until its first frame. Needs an X server and a Secret
// Service (the stored sign-in lives there): run it as
//   xvfb-run -a tests/support/run-with-secret-service.sh build/bench/bench_startup_first_frame
#include "core/app_info.h"
#include "core/device_info_helper.h"
#include "data/services/api/api_client.h"
#include "data/services/api/auth_api.h"
#include "local_cloud_server.h"
#include "bench_cloud.h"
#include "qt_application.h"
#include "ratio_report.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <benchmark/benchmark.h>

#include <csignal>
#include <memory>
#include <optional>

namespace quillmarsh {
namespace {

const QByteArray kFirstFrameLine = QStringLiteral("首帧渲染完成").toUtf8();
constexpr int kStartLimitMs = 60000;

// Redeems a sign-in code of the stand-in's page and keeps the tokens in the secure store, as
// the sign-in page does; false when that fails (no Secret Service).
QCoro::Task<bool> signIn(const QString &code) {
    try {
        QCoro::Task<QString> gettingDevice = DeviceInfoHelper::getDeviceId();
        const QString device = co_await gettingDevice;
        AuthApi auth;
        QCoro::Task<AuthResult> signingIn = auth.loginWithWechat(code, device, "bench", "1.0.0");
        const AuthResult result = co_await signingIn;
        const QDateTime expiry = QDateTime::currentDateTime().addDays(15);
        QCoro::Task<void> saving = ApiClient::instance().saveTokens(result.accessToken, result.accessToken, expiry);
        co_await saving;
        co_return true;
    } catch (const std::exception &) {
    }
    co_return false;
}

// The stand-in with one signed-in account, made once per run.
struct SignedInCloud {
    QTemporaryDir dir;
    std::unique_ptr<localcloud::LocalCloudServer> server;
    bool signedIn = false;

    SignedInCloud() {
        server = bench::startBenchCloud(dir);
        signedIn = QCoro::waitFor(signIn(pageCode()));
    }

    // The code the stand-in's sign-in page hands to the program, as a browser gets it.
    QString pageCode() const {
        QNetworkAccessManager browser;
        QUrlQuery fields;
        fields.addQueryItem(QStringLiteral("redirect_uri"), server->apiBaseUrl() + "/auth/wechat/callback");
        fields.addQueryItem(QStringLiteral("state"), QStringLiteral("quillmarsh_1"));
        fields.addQueryItem(QStringLiteral("name"), QStringLiteral("bench"));
        QNetworkRequest request(QUrl(server->baseUrl() + "/connect/qrconnect"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        std::unique_ptr<QNetworkReply> reply(browser.post(request, fields.toString(QUrl::FullyEncoded).toUtf8()));
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QUrl location(QString::fromUtf8(reply->rawHeader("Location")));
        return QUrlQuery(location).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    }

    static SignedInCloud &instance() {
        static SignedInCloud cloud;
        return cloud;
    }
};

// The line the window logs once its stored sign-in is confirmed and the user's services start.
const QByteArray kSignedInLine = QStringLiteral("开始初始化服务，UID=").toUtf8();

bool logShows(const QString &dataRoot, const QByteArray &line) {
    QDirIterator logs(dataRoot, {QStringLiteral("App-*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (logs.hasNext()) {
        QFile log(logs.next());
        if (log.open(QIODevice::ReadOnly) && log.readAll().contains(line)) {
            return true;
        }
    }
    return false;
}

bool waitForLine(const QString &dataRoot, const QByteArray &line, const QElapsedTimer &clock, const QProcess &window) {
    while (clock.elapsed() < kStartLimitMs && window.state() != QProcess::NotRunning) {
        if (logShows(dataRoot, line)) {
            return true;
        }
        // The stand-in answers the window from this process's event loop.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }
    return false;
}

void endAndWait(QProcess &process) {
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(10000);
    }
}

// One start in a fresh data folder; the time until the first frame is logged, none on failure
// or when the start did not end signed in.
std::optional<qint64> startToFirstFrameMs() {
    QTemporaryDir data;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LOCALAPPDATA"), data.path());
    environment.insert(QStringLiteral("QUILLMARSH_API_BASE_URL"), SignedInCloud::instance().server->apiBaseUrl());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess window;
    window.setProcessEnvironment(environment);
    window.setStandardOutputFile(QProcess::nullDevice());
    window.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    window.start(QStringLiteral(QUILLMARSH_HOST_EXE), {});
    std::optional<qint64> elapsed;
    if (waitForLine(data.path(), kFirstFrameLine, clock, window)) {
        elapsed = clock.elapsed();
    }
    // Not timed: only a start that ends signed in counts.
    if (!waitForLine(data.path(), kSignedInLine, clock, window)) {
        elapsed.reset();
    }
    endAndWait(window);
    return elapsed;
}

void BM_StartupToFirstFrame(benchmark::State &state) {
    if (!SignedInCloud::instance().signedIn) {
        state.SkipWithError("no Secret Service to keep the sign-in in");
        return;
    }
    for (auto _ : state) {
        const std::optional<qint64> elapsed = startToFirstFrameMs();
        if (!elapsed) {
            state.SkipWithError("the window did not log its first frame signed in");
            break;
        }
        state.SetIterationTime(double(*elapsed) / 1000.0);
    }
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_BareQmlWindow(benchmark::State &state) {
    for (auto _ : state) {
        QProcess window;
        window.setStandardOutputFile(QProcess::nullDevice());
        window.setStandardErrorFile(QProcess::nullDevice());
        window.start(QStringLiteral(BARE_QML_WINDOW), {});
        if (!window.waitForFinished(kStartLimitMs) || window.exitCode() != 0) {
            state.SkipWithError("the empty window did not draw");
            break;
        }
    }
}
BENCHMARK(BM_BareQmlWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
} // namespace quillmarsh

int main(int argc, char **argv) {
    return quillmarsh::bench::runWithRatios(argc, argv, {{"BM_StartupToFirstFrame", "BM_BareQmlWindow", 3.0}});
}
