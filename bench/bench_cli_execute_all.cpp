// "auto-rules execute --all" from the command line against a running window process, beside
// what it cannot do without: the engine's own full scan of the same two rules over the same
// folder, plus an answer of the same size with no file work, written item by item, sent, read
// and printed as the window process and the command line do it.
// Then the window process's resident memory around one run over a large folder.
#include "qt_application.h"
#include "ratio_report.h"
#include "rule_engine_bench_support.h"
#include "window_process.h"

#include "core/utf8_check.h"
#include "services/cli/answer_buffer.h"
#include "services/cli/ipc_answer.h"
#include "services/cli/json_completeness.h"
#include "services/tools/batch_answer_text.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace quillmarsh {
namespace {

using bench::fillFolder;
using bench::WindowProcess;
using Json = cli_ipc::Json;

constexpr int kLargeFileCount = 50000;

// The window process with the two rules of the full scan over a folder in its data folder. The
// rules run only when asked, so that filling the folder starts nothing.
struct Window {
    Window() {
        bench::application();
        docs = createRule(QStringLiteral("docs"), QStringLiteral("ext:pdf"), docsFolder);
        images = createRule(QStringLiteral("images"), QStringLiteral("ext:jpg,png"), imagesFolder);
    }

    QString createRule(const QString &name, const QString &condition, const QString &destination) {
        const QByteArray out = process.command({QStringLiteral("auto-rules"), QStringLiteral("create"),
                                                QStringLiteral("--name"), name, QStringLiteral("--source"), in,
                                                QStringLiteral("--condition"), condition, QStringLiteral("--action"),
                                                QStringLiteral("move:") + destination, QStringLiteral("--trigger"),
                                                QStringLiteral("manual"), QStringLiteral("--enable")});
        const Json answer = Json::parse(out.constData(), nullptr, false);
        const Json *data = answer.is_object() && answer.contains("data") ? &answer["data"] : nullptr;
        return data && data->contains("uuid") ? QString::fromStdString((*data)["uuid"].get<std::string>())
                                              : QString();
    }

    void refill(int count) {
        fillFolder(in, count);
        QDir(docsFolder).removeRecursively();
        QDir(imagesFolder).removeRecursively();
    }

    QByteArray executeAll(const QString &uuid) const {
        // The command line asks for --confirm on every execute; a batch grants nothing with it.
        return process.command({QStringLiteral("auto-rules"), QStringLiteral("execute"), QStringLiteral("--all"),
                                QStringLiteral("--uuid"), uuid, QStringLiteral("--confirm")});
    }

    int moved() const {
        return int(QDir(docsFolder).entryList(QDir::Files).size() + QDir(imagesFolder).entryList(QDir::Files).size());
    }

    WindowProcess process;
    QString in = QDir(process.dataFolder()).filePath(QStringLiteral("corpus/in"));
    QString docsFolder = QDir(process.dataFolder()).filePath(QStringLiteral("corpus/docs"));
    QString imagesFolder = QDir(process.dataFolder()).filePath(QStringLiteral("corpus/images"));
    QString docs;
    QString images;
};

Window &window() {
    static Window shared;
    return shared;
}

// The printed answers of the last run, for the floor of the same size.
QList<QByteArray> &lastAnswers() {
    static QList<QByteArray> answers;
    return answers;
}

void BM_CliExecuteAll(benchmark::State &state) {
    Window &w = window();
    if (w.docs.isEmpty() || w.images.isEmpty()) {
        state.SkipWithError("the rules could not be created");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        w.refill(bench::kFileCount);
        state.ResumeTiming();
        lastAnswers() = {w.executeAll(w.docs), w.executeAll(w.images)};
    }
    if (!lastAnswers().first().contains("\"success_count\"")) {
        state.SkipWithError("the window process gave no batch answer");
    }
    state.counters["moved"] = w.moved();
}

void BM_FullScanMove(benchmark::State &state) {
    bench::application();
    bench::fullScanMove(state);
}

// A connected pair of loopback TCP sockets, as the command line and the window process use.
std::pair<int, int> loopbackPair() {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address);
    const int server = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    return {server, client};
}

// A batch answer as the window process's answer gives it back: its items and what frames them.
struct ParsedAnswer {
    QString requestId;
    int64_t total = 0;
    std::vector<Json> items;
    QString timestamp;
};

ParsedAnswer parsedAnswer(const QByteArray &printed) {
    Json answer = Json::parse(printed.trimmed().toStdString(), nullptr, false);
    ParsedAnswer parsed;
    if (!answer.is_object() || !answer.contains("items")) {
        return parsed;
    }
    parsed.requestId = QString::fromStdString(answer["request_id"].get<std::string>());
    parsed.total = answer["total"].get<int64_t>();
    parsed.items = std::move(answer["items"].get_ref<Json::array_t &>());
    parsed.timestamp = QString::fromStdString(answer["timestamp"].get<std::string>());
    return parsed;
}

// The answer written item by item as the window writes it, sent, read to its end as the command
// line reads it, and printed as received.
void sendAndPrint(const ParsedAnswer &answer, std::FILE *out) {
    const auto [server, client] = loopbackPair();
    std::thread sender([&answer, server = server] {
        BatchAnswerText written(answer.requestId, answer.total);
        for (const Json &item : answer.items) {
            const Json built = item;
            written.add(JsonText(built), QString::fromStdString(built["status"].get<std::string>()));
        }
        const QByteArray bytes = std::move(written).finish(answer.timestamp).text();
        for (qsizetype sent = 0; sent < bytes.size();) {
            const ssize_t n = ::write(server, bytes.constData() + sent, size_t(bytes.size() - sent));
            if (n <= 0) {
                break;
            }
            sent += n;
        }
        ::close(server);
    });
    AnswerBuffer received;
    JsonCompletenessScanner scanner;
    constexpr qsizetype kPiece = qsizetype(1) << 20;
    for (ssize_t n = 0; (n = ::read(client, received.room(kPiece), kPiece)) > 0;) {
        received.keep(n);
        scanner.feed(received.last(n));
    }
    received.keep(0);
    ::close(client);
    sender.join();
    const QByteArrayView bytes = received.bytes();
    const bool whole = scanner.complete() &&
                       checkUtf8(std::string_view(bytes.data(), std::size_t(bytes.size()))).status == Utf8Status::valid;
    const std::optional<IpcAnswer> read = whole ? IpcAnswer::read(std::move(received).take()) : std::nullopt;
    if (read) {
        std::fwrite(read->text.constData(), 1, size_t(read->text.size()), out);
        std::fwrite("\n", 1, 1, out);
    }
}

void BM_CliAnswerFloor(benchmark::State &state) {
    std::vector<ParsedAnswer> answers;
    for (const QByteArray &printed : lastAnswers()) {
        answers.push_back(parsedAnswer(printed));
    }
    if (answers.empty() || answers.front().items.empty()) {
        state.SkipWithError("no answer of the command line to copy");
        return;
    }
    std::FILE *out = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        for (const ParsedAnswer &answer : answers) {
            sendAndPrint(answer, out);
        }
    }
    std::fclose(out);
}

// Resident memory of the window process before, at its peak and after one run of both rules
// over a large folder; what it keeps afterwards must stay small.
void BM_CliExecuteAllMemory(benchmark::State &state) {
    Window &w = window();
    double before = 0;
    double after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.refill(kLargeFileCount);
        before = w.process.statusMegabytes("VmRSS");
        state.ResumeTiming();
        w.executeAll(w.docs);
        w.executeAll(w.images);
        state.PauseTiming();
        // The window hands freed memory back once it has been quiet for a moment.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        after = w.process.statusMegabytes("VmRSS");
        state.ResumeTiming();
    }
    const double peak = w.process.statusMegabytes("VmHWM");
    state.counters["rss_before_mb"] = before;
    state.counters["rss_peak_mb"] = peak;
    state.counters["rss_after_mb"] = after;
    std::printf("window process resident over %d files: before %.0f MB, peak %.0f MB, after %.0f MB; "
                "growth %.0f MB (target <= 50: %s)\n",
                kLargeFileCount, before, peak, after, after - before, after - before <= 50 ? "met" : "NOT met");
}

BENCHMARK(BM_FullScanMove)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CliExecuteAll)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CliAnswerFloor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CliExecuteAllMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
} // namespace quillmarsh

int main(int argc, char **argv) {
    return quillmarsh::bench::runWithRatios(argc, argv,
                                            {{"BM_CliExecuteAll", "BM_FullScanMove", 6.0, {}},
                                             {"BM_CliExecuteAll", "BM_FullScanMove", 1.5, "BM_CliAnswerFloor"}});
}
