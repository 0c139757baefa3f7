/*
 * Drives one real CliIpcServer through raw TCP sockets, so that split, malformed and oversized
 * bytes can be sent as they are. server() starts it on first use with a handler that records each
 * request it gets, then echoes it, throws or sleeps according to the command. A RawClient writes
 * bytes, mostly prepared by withSecret(), and answer() waits for a whole object or a close. The
 * handled list and the shown counter live as long as the program, so tests that check the list
 * clear it first.
 */
#include "services/cli/cli_ipc_secret.h"
#include "services/cli/cli_ipc_server.h"
#include "support/await_task.h"
#include "support/host_process.h"
#include "support/test_environment.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <memory>

using namespace quillmarsh;
using namespace std::chrono_literals;
using cli_ipc::Json;

namespace {

// A raw client: writes bytes as given and collects what comes back until the server closes
// or the wait is over.
class RawClient {
public:
    RawClient() {
        socket_.connectToHost(QHostAddress::LocalHost, cli_ipc::kPort);
        // The system completes the handshake for a listening port, so this blocking wait does not
        // need the server's events to run. The server must already listen, through server() in
        // this test or an earlier one.
        EXPECT_TRUE(socket_.waitForConnected(10000));
        QObject::connect(&socket_, &QTcpSocket::readyRead, [this] { received_ += socket_.readAll(); });
        QObject::connect(&socket_, &QTcpSocket::disconnected, [this] { closed_ = true; });
    }
    void write(const QByteArray &bytes) {
        socket_.write(bytes);
        socket_.flush();
    }
    // Waits for one whole answer.
    Json answer(int timeoutMs = 20000) {
        test::waitUntil([&] { return !cli_ipc::parseObject(received_).is_discarded() || closed_; },
                        timeoutMs);
        const Json parsed = cli_ipc::parseObject(received_);
        // Cleared so that the next answer starts afresh. Two answers in the buffer at once would
        // not parse as one object, so a test reads each answer before it sends the next request.
        received_.clear();
        return parsed;
    }
    bool waitClosed(int timeoutMs = 20000) {
        return test::waitUntil([&] { return closed_; }, timeoutMs);
    }
    const QByteArray &received() const { return received_; }

private:
    QTcpSocket socket_;
    QByteArray received_;
    bool closed_ = false;
};

std::string secret() {
    return CliIpcSecret::read().value_or("");
}

QByteArray withSecret(std::string body) {
    // Cuts off the closing brace and adds the secret as the last key: {"command":"ping"} becomes
    // {"command":"ping","ipc_secret":"..."}. The body must end in its brace and hold at least one
    // key, because a comma is put in front.
    return QByteArray::fromStdString(body.substr(0, body.size() - 1) + ",\"ipc_secret\":\"" + secret() +
                                     "\"}");
}

std::string code(const Json &answer) {
    return answer.value("/error/code"_json_pointer, std::string());
}

// One server for the whole program: it listens until the process ends.
struct Server {
    std::vector<Json> handled;
    int shown = 0;
    std::unique_ptr<CliIpcServer> server;
};

Server &server() {
    static Server s;
    if (!s.server) {
        s.server = std::make_unique<CliIpcServer>(
            [](Json request) -> QCoro::Task<JsonText> {
                // A missing command gives the empty text; a command of another type makes value()
                // throw before the request is recorded.
                const std::string command = request.value("command", "");
                server().handled.push_back(request);
                if (command == "boom") {
                    throw std::runtime_error("it broke");
                }
                if (command == "slow") {
                    co_await QCoro::sleepFor(4000ms); // longer than the idle limit
                }
                co_return cli_ipc::okResponse(request);
            },
            [] { ++server().shown; }, 3000ms);
        test::awaitTask(s.server->start());
    }
    return s;
}

} // namespace

TEST(CliIpcServer, WritesAnOwnerOnlySecretAfterBindingAndRefusesASecondBind) {
    server();
    QFile file(CliIpcSecret::filePath());
    EXPECT_EQ(file.permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              0);
    EXPECT_TRUE(QString::fromStdString(secret()).contains(QRegularExpression("^[0-9a-f]{64}$")));

    const std::string before = secret();
    // The first server holds the port, so this one must fail to start. Had it written a new secret
    // first, clients would read one that the running server does not accept.
    CliIpcServer second;
    EXPECT_THROW(test::awaitTask(second.start()), CliIpcBindError);
    EXPECT_FALSE(second.isRunning());
    EXPECT_EQ(secret(), before); // a start that fails to bind leaves the secret alone
}

TEST(CliIpcServer, AnswersPingAndShowItselfAndHandsEverythingElseOnWithoutTheSecret) {
    server().handled.clear();
    RawClient client;
    client.write(withSecret(R"({"command":"ping"})"));
    EXPECT_EQ(client.answer().dump(), R"({"ok":true,"data":{"status":"ready"}})");
    client.write(withSecret(R"({"command":"gui.show"})"));
    EXPECT_EQ(client.answer().dump(), R"({"ok":true,"data":{"status":"shown"}})");
    EXPECT_EQ(server().shown, 1);
    // Further messages on one connection are answered alike; no command counts as the empty one.
    client.write(withSecret(R"({"command":"auto-rules.list","enabled":null})"));
    EXPECT_EQ(client.answer()["data"].dump(), R"({"command":"auto-rules.list","enabled":null})");
    client.write(withSecret(R"({"x":"中"})"));
    EXPECT_EQ(client.answer()["data"].dump(), R"({"x":"中"})");
    // ping and gui.show never reached the handler, so just the list request and the one without a
    // command are counted.
    EXPECT_EQ(server().handled.size(), 2u);
}

TEST(CliIpcServer, ARequestInChunksIsAnsweredOnceAfterItsLastChunk) {
    const QByteArray request = withSecret(R"({"command":"echo","text":"a}\"b 中文"})");
    RawClient client;
    // Split inside the string, after the escape and inside the multi-byte character.
    const qsizetype cuts[] = {10, request.indexOf('\\') + 1, request.indexOf("中") + 1, request.size()};
    // Each turn sends the bytes from the last cut up to this one. The first chunk is the 10 bytes
    // {"command", the second ends right after the backslash, the third after the first byte of the
    // character.
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        client.write(request.mid(from, cut - from));
        from = cut;
        if (cut < request.size()) {
            // Leaves the server time to read the chunk, so that an answer given too early would
            // show up in the check below.
            QCoro::waitFor(QCoro::sleepFor(100ms));
            EXPECT_TRUE(client.received().isEmpty()) << cut;
        }
    }
    EXPECT_EQ(client.answer()["data"]["text"], "a}\"b 中文");
}

TEST(CliIpcServer, AMissingOrWrongSecretRunsNothingAndClosesTheConnection) {
    server().handled.clear();
    // As long as a real secret, 64 characters, so the content and not the length must give it
    // away.
    const QByteArray wrong =
        R"({"command":"auto-rules.delete","uuid":"x","ipc_secret":")" + QByteArray(64, 'a') + R"("})";
    for (const QByteArray &request : {QByteArray(R"({"command":"ping"})"), wrong}) {
        RawClient client;
        client.write(request);
        EXPECT_EQ(
            client.answer().dump(),
            R"({"ok":false,"error":{"code":"IPC_UNAUTHORIZED","message":"Missing or wrong IPC secret"}})");
        EXPECT_TRUE(client.waitClosed());
    }
    EXPECT_TRUE(server().handled.empty());
}

TEST(CliIpcServer, TransportErrorsOfTheServer) {
    RawClient client;
    client.write(withSecret(R"({"command":"boom"})"));
    EXPECT_EQ(client.answer().dump(),
              R"({"ok":false,"error":{"code":"INTERNAL_ERROR","message":"it broke"}})");
    client.write(withSecret(R"({"command":5})"));
    EXPECT_EQ(code(client.answer()), "INTERNAL_ERROR"); // a command that is not text
    // Neither this text nor the next carries the secret, yet the answer is INVALID_JSON and not
    // IPC_UNAUTHORIZED. The first has a brace too many, the second a byte that UTF-8 never
    // contains. Both leave the connection open, while the array below closes it.
    client.write("{\"a\":1}}");
    EXPECT_EQ(client.answer().dump(),
              R"({"ok":false,"error":{"code":"INVALID_JSON","message":"Invalid JSON format"}})");
    client.write("{\"a\":\"\xFF\"}");
    EXPECT_EQ(code(client.answer()), "INVALID_JSON");

    RawClient array;
    array.write("[1]");
    EXPECT_EQ(code(array.answer()), "INVALID_JSON");
    EXPECT_TRUE(array.waitClosed());
}

TEST(CliIpcServer, AnEndlessRequestIsCutOffAtTheCapWhileOthersAreAnswered) {
    RawClient endless;
    endless.write("{\"a\":\"");
    const QByteArray chunk(64 * 1024, 'x');
    for (int i = 0; i < 8; ++i) {
        endless.write(chunk);
    }
    RawClient other;
    other.write(withSecret(R"({"command":"ping"})"));
    EXPECT_EQ(other.answer()["data"]["status"], "ready");
    // The opening 6 bytes and the 8 chunks sent so far make about 512 KiB. With 8 more chunks of
    // 64 KiB the total is 1 MiB and 6 bytes, just over the cap, so 10 turns are enough. The loop
    // stops early once the error has arrived.
    for (int i = 0; i < 10 && endless.received().isEmpty(); ++i) {
        endless.write(chunk);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(endless.answer().dump(),
              R"({"ok":false,"error":{"code":"REQUEST_TOO_LARGE","message":"Request exceeds 1 MiB"}})");
    EXPECT_TRUE(endless.waitClosed());
}

TEST(CliIpcServer, AnIdleConnectionIsClosedButNotWhileItsRequestRuns) {
    RawClient idle;
    EXPECT_TRUE(idle.waitClosed(20000)); // the test server's idle limit is 3 s

    RawClient busy;
    // The handler sleeps 4 s, past the 3 s idle limit, so an answer here shows that the limit does
    // not apply while a request is being worked on.
    busy.write(withSecret(R"({"command":"slow"})"));
    EXPECT_EQ(busy.answer()["data"]["command"], "slow");
}
