/*
 * Checks the client side of the local IPC against a hand-written TCP server on the fixed port
 * cli_ipc::kPort. Most tests build a FakeServer whose reply function decides what the socket does,
 * call send(), and compare the returned text, which is either the server's answer or an error
 * object for a failed transport. The port is shared, so one FakeServer must be destroyed before
 * the next one listens, and the first test needs the port to be free.
 */
#include "services/cli/cli_ipc_client.h"
#include "services/cli/cli_ipc_secret.h"
#include "support/await_task.h"
#include "support/host_process.h"
#include "support/test_environment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace quillmarsh;
using cli_ipc::Json;

namespace {

// A stand-in window process: reads one request, then does what the test says with the socket.
class FakeServer {
public:
    using Reply = std::function<void(QTcpSocket *)>;
    explicit FakeServer(Reply reply) : reply_(std::move(reply)) {
        EXPECT_TRUE(server_.listen(QHostAddress(QStringLiteral("127.0.0.1")), cli_ipc::kPort));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            QTcpSocket *socket = server_.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
                // A request may arrive over several readyRead signals, so the bytes are gathered
                // until the client's own completeness check accepts them.
                request_ += socket->readAll();
                if (CliIpcClient::_isJsonComplete(request_) && !replied_) {
                    // One flag for the whole server, set before the reply runs: later bytes, or a
                    // second connection, get no second reply.
                    replied_ = true;
                    reply_(socket);
                }
            });
        });
    }
    const QByteArray &request() const { return request_; }

private:
    QTcpServer server_;
    Reply reply_;
    QByteArray request_;
    bool replied_ = false;
};

// Writes the pieces one by one, 50 ms apart.
FakeServer::Reply inPieces(QList<QByteArray> pieces) {
    return [pieces](QTcpSocket *socket) {
        for (int i = 0; i < pieces.size(); ++i) {
            // The socket is the timer's context, so pieces still due when it is destroyed are
            // dropped. Three pieces leave at 0, 50 and 100 ms.
            QTimer::singleShot(50 * i, socket, [socket, piece = pieces[i]] {
                socket->write(piece);
                socket->flush();
            });
        }
    };
}

Json ping() {
    return Json::parse(R"({"command":"ping"})");
}

// The answer's text, as the command line prints it.
std::string send(const Json &request, std::chrono::milliseconds timeout = CliIpcClient::kDefaultTimeout) {
    return test::awaitTask(CliIpcClient::send(request, timeout)).text.toStdString();
}

void writeSecret(const QByteArray &secret) {
    QDir().mkpath(QFileInfo(CliIpcSecret::filePath()).absolutePath());
    QFile file(CliIpcSecret::filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(secret);
}

} // namespace

TEST(CliIpcClient, NobodyListeningGivesAppNotRunning) {
    EXPECT_EQ(send(ping()),
              R"({"ok":false,"error":{"code":"APP_NOT_RUNNING",)"
              R"("message":"Quillmarsh is not running. Start it with: Quillmarsh launch"}})");
    EXPECT_FALSE(test::awaitTask(CliIpcClient::isServerRunning()));
}

TEST(CliIpcClient, SendsCompactUtf8WithTheSecretAsTheLastKey) {
    const QByteArray secret(64, 'c');
    writeSecret(secret);
    FakeServer server([](QTcpSocket *socket) { socket->write(R"({"ok":true})"); });
    // The caller's own ipc_secret must not get through: the client drops "forged" and appends the
    // secret from the file after name.
    Json request = Json::parse(R"({"command":"x","ipc_secret":"forged","name":"中 文"})");
    EXPECT_EQ(send(request), R"({"ok":true})");
    EXPECT_EQ(server.request(),
              QByteArray(R"({"command":"x","name":"中 文","ipc_secret":")") + secret + "\"}");
    QFile::remove(CliIpcSecret::filePath());
}

TEST(CliIpcClient, AnAnswerInChunksCompletesOnlyAfterTheClosingBraceOutsideStrings) {
    const QByteArray answer = QString::fromUtf8(R"({"ok":true,"data":{"text":"}\"{ 中文"}})").toUtf8();
    // The character takes three bytes in UTF-8, so one past its start lies inside it. The second
    // piece thus ends in part of a character, after a brace and an escaped quote that belong to
    // the string.
    const qsizetype inChar = answer.indexOf("中") + 1;
    FakeServer server(inPieces({answer.left(12), answer.mid(12, inChar - 12), answer.mid(inChar)}));
    EXPECT_EQ(Json::parse(send(ping()))["data"]["text"], "}\"{ 中文");
}

TEST(CliIpcClient, AnAnswerOfManyMegabytesArrivesWholeWhetherTheServerStaysOrCloses) {
    // Longer than what the socket keeps at a time and than a short answer's room.
    QByteArray answer = R"({"ok":true,"data":")" + QByteArray(6 << 20, 'x') + R"("})";
    // Blocks of equal bytes could change places unnoticed; one differing byte in the middle gives
    // the comparison a position to check.
    answer[answer.size() / 2] = 'y';
    for (const bool closes : {false, true}) {
        FakeServer server([&answer, closes](QTcpSocket *socket) {
            socket->write(answer);
            if (closes) {
                // Qt closes the connection after the pending bytes are written, so the answer is
                // not cut short here.
                socket->disconnectFromHost();
            }
        });
        EXPECT_TRUE(send(ping()) == answer.toStdString()) << "closes: " << closes;
    }
}

TEST(CliIpcClient, TransportFailuresOfTheAnswer) {
    // How much had arrived decides the error: nothing gives "Connection closed", an open object
    // "Incomplete response". "[1]" is refused while the connection is still open, so the client
    // does not wait for the end of the stream to reject it.
    const struct {
        FakeServer::Reply reply;
        std::string expected;
    } cases[] = {
        {[](QTcpSocket *socket) { socket->disconnectFromHost(); },
         R"({"ok":false,"error":{"code":"IPC_ERROR","message":"Connection closed"}})"},
        {[](QTcpSocket *socket) {
             socket->write(R"({"ok":true)");
             socket->disconnectFromHost();
         },
         R"({"ok":false,"error":{"code":"IPC_ERROR","message":"Incomplete response"}})"},
        {[](QTcpSocket *socket) { socket->write("[1]"); },
         R"({"ok":false,"error":{"code":"IPC_ERROR","message":"Failed to parse response"}})"},
        // Parsed as it is at the end of the stream, complete or not.
        {[](QTcpSocket *socket) {
             socket->write(R"({"ok":true} )");
             socket->disconnectFromHost();
         },
         R"({"ok":true})"},
    };
    for (const auto &c : cases) {
        FakeServer server(c.reply);
        EXPECT_EQ(send(ping()), c.expected);
    }
}

TEST(CliIpcClient, ASilentServerTimesOutAfterFiveSecondsAndAPingAfterTwo) {
    FakeServer server([](QTcpSocket *) {});
    for (const auto &[timeout, message] :
         {std::pair{CliIpcClient::kDefaultTimeout, "Response timed out (5s)"},
          std::pair{CliIpcClient::kPingTimeout, "Response timed out (2s)"}}) {
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(send(ping(), timeout),
                  R"({"ok":false,"error":{"code":"IPC_TIMEOUT","message":")" + std::string(message) + "\"}}");
        // Timers may fire slightly early, so 50 ms are allowed: the ping must last at least 1950
        // ms.
        EXPECT_GE(clock.elapsed(), timeout.count() - 50);
    }
    // Accepting a connection is not enough to count as running; an answer has to come.
    EXPECT_FALSE(test::awaitTask(CliIpcClient::isServerRunning()));
}
