// One GET of "/system/version" from the local stand-in on loopback: through ApiClient (request
// id, client headers, the token read from the secure store, time-out watch, JSON decoding)
// against one secure-store read plus a bare QNetworkAccessManager GET of the same route.
// Needs a Secret Service (both sides read the token from it); without one both benchmarks are
// skipped. On a machine without a desktop session run it under
// tests/support/run-with-secret-service.sh.
#include "ratio_report.h"

#include "core/app_info.h"
#include "data/services/api/api_client.h"
#include "local_cloud_server.h"
#include "platform/secure_store.h"
#include "bench_cloud.h"
#include "qt_application.h"

#include <QCoro/QCoroTask>
#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace quillmarsh {
namespace {

const QString kPath = QStringLiteral("/system/version");

// Stores the token; false when the secure store cannot be reached. (QCoro::waitFor would
// never return from a task that throws, so the failure is caught inside.)
QCoro::Task<bool> storeToken() {
    try {
        const QString token = QStringLiteral("bench-token");
        const QDateTime expiry = QDateTime::currentDateTime().addDays(1);
        co_await ApiClient::instance().saveTokens(token, token, expiry);
        co_return true;
    } catch (const std::exception &) {
    }
    co_return false;
}

// The stand-in and a client with a stored token, made once per run.
struct BenchCloud {
    QTemporaryDir dir;
    std::unique_ptr<localcloud::LocalCloudServer> server;
    bool tokenStored = false;

    BenchCloud() {
        server = bench::startBenchCloud(dir);
        tokenStored = QCoro::waitFor(storeToken());
    }

    static BenchCloud &instance() {
        static BenchCloud cloud;
        return cloud;
    }
};

QCoro::Task<QByteArray> bareGet(QNetworkAccessManager &network, QUrl url) {
    const QString key = QStringLiteral("access_token");
    const std::optional<QString> token = co_await platform::SecureStore::read(key);
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer " + token.value_or(QString()).toUtf8());
    std::unique_ptr<QNetworkReply> reply(network.get(request));
    co_await qCoro(reply.get(), &QNetworkReply::finished);
    co_return reply->readAll();
}

bool skippedWithoutSecureStore(benchmark::State &state) {
    if (!BenchCloud::instance().tokenStored) {
        state.SkipWithError("no Secret Service to keep the token in");
        return true;
    }
    return false;
}

void BM_ApiClientGet(benchmark::State &state) {
    if (skippedWithoutSecureStore(state)) {
        return;
    }
    for (auto _ : state) {
        const ApiResponse response = QCoro::waitFor(ApiClient::instance().get(kPath));
        benchmark::DoNotOptimize(response.data);
    }
}
BENCHMARK(BM_ApiClientGet)->Unit(benchmark::kMicrosecond);

void BM_BareGet(benchmark::State &state) {
    if (skippedWithoutSecureStore(state)) {
        return;
    }
    const QUrl url(BenchCloud::instance().server->apiBaseUrl() + kPath);
    QNetworkAccessManager network;
    for (auto _ : state) {
        const QByteArray body = QCoro::waitFor(bareGet(network, url));
        benchmark::DoNotOptimize(body);
    }
}
BENCHMARK(BM_BareGet)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace quillmarsh

int main(int argc, char **argv) {
    return quillmarsh::bench::runWithRatios(argc, argv, {{"BM_ApiClientGet", "BM_BareGet", 1.3}});
}
