/*
 * Listens on the loopback port and turns the bytes of each connection into requests and answers.
 * Socket signals feed _tryProcessMessage, which passes the bytes through the connection's framer;
 * a complete request goes on to _processRequest, which checks the secret before _answer replies
 * itself or asks the command handler. Answering is a coroutine that may outlast its client, so the
 * connection is held in a QPointer and tested again after the wait. Until start() has bound the
 * port there is no server object, and setAccepting() has no effect.
 */
#include "services/cli/cli_ipc_server.h"

#include "core/app_logger.h"
#include "platform/freed_memory.h"
#include "services/cli/cli_ipc_secret.h"
#include "services/cli/ipc_connection.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace quillmarsh {

using cli_ipc::Json;
using Kind = IpcRequestFramer::Outcome::Kind;

void _ipcLog(const QString &message) {
    AppLogger::debug(QStringLiteral("CliIpc"), message);
}

namespace {
// An answer this large leaves much freed memory behind once it is sent.
constexpr qsizetype kLargeAnswerBytes = 1024 * 1024;

Json status(const char *value) {
    Json data = Json::object();
    data["status"] = value;
    return cli_ipc::okResponse(std::move(data));
}

// An absent or null command counts as the empty one; any other value that is not text is an error.
std::string commandOf(const Json &request) {
    const auto found = request.find("command");
    if (found == request.end() || found->is_null()) {
        return {};
    }
    // get throws for a number, list or object; _processRequest catches that and answers
    // INTERNAL_ERROR.
    return found->get<std::string>();
}
} // namespace

CliIpcServer::CliIpcServer(CommandHandler handler, ShowWindowCallback showWindow,
                           std::chrono::milliseconds idleLimit, QObject *parent)
    : QObject(parent), handler_(std::move(handler)), showWindow_(std::move(showWindow)),
      idleLimit_(idleLimit), freedMemory_(platform::returnFreedMemory) {}

// Nothing in here waits. A bind failure is kept in the task and reaches the caller when the task
// is awaited.
QCoro::Task<void> CliIpcServer::start() {
    if (running_) {
        co_return;
    }
    port_ = cli_ipc::kPort;
    auto *server = new QTcpServer(this);
    if (!server->listen(QHostAddress(QString::fromLatin1(cli_ipc::kHost)), port_)) {
        // The text has to be fetched before the server that holds it is deleted.
        const QString error = server->errorString();
        delete server;
        _ipcLog(QStringLiteral("Failed to start IPC server on port %1: %2").arg(port_).arg(error));
        throw CliIpcBindError(error);
    }
    // Set only once listen() has succeeded, so after a failed bind start() can be called again.
    server_ = server;
    running_ = true;
    _ipcLog(QStringLiteral("IPC server listening on %1:%2").arg(QLatin1String(cli_ipc::kHost)).arg(port_));
    // Comes after the bind: a second process that loses the port throws above and so cannot
    // replace the secret file of the process that holds it.
    try {
        secret_ = CliIpcSecret::create();
    } catch (const std::exception &failure) {
        // Without a secret every request is refused; the program runs on without its command line.
        _ipcLog(QStringLiteral("Cannot write the IPC secret: %1").arg(QString::fromUtf8(failure.what())));
    }
    connect(server_, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting sockets, so the queue is drained until it gives
        // null.
        while (QTcpSocket *socket = server_->nextPendingConnection()) {
            _handleClient(socket);
        }
    });
    connect(server_, &QTcpServer::acceptError, this,
            [this] { _ipcLog(QStringLiteral("Server error: %1").arg(server_->errorString())); });
    connect(server_, &QObject::destroyed, this, [] { _ipcLog(QStringLiteral("Server socket closed")); });
}

void CliIpcServer::setAccepting(bool accepting) {
    if (!server_) {
        // The wish is not remembered: a pause asked for before start() succeeds is lost.
        return;
    }
    if (accepting) {
        server_->resumeAccepting();
    } else {
        server_->pauseAccepting();
    }
}

void CliIpcServer::_handleClient(QTcpSocket *socket) {
    auto *connection = new IpcConnection(socket, idleLimit_, this);
    // The connection is the context object of the three slots below, so Qt drops them when it is
    // destroyed and none runs with a dangling pointer.
    connect(socket, &QTcpSocket::readyRead, connection,
            [this, connection] { _tryProcessMessage(connection, connection->socket()->readAll(), false); });
    connect(socket, &QTcpSocket::errorOccurred, connection, [connection](QAbstractSocket::SocketError error) {
        // A client closing its end is the normal end of a stream and is dealt with on
        // disconnected. Other errors abort the socket, which discards bytes not yet written.
        if (error != QAbstractSocket::RemoteHostClosedError) {
            _ipcLog(QStringLiteral("Client error: %1").arg(connection->socket()->errorString()));
            connection->socket()->abort();
        }
    });
    connect(socket, &QTcpSocket::disconnected, connection, [this, connection] {
        // Reads what is left and marks the end of the stream. deleteLater() then waits for the
        // event loop, as this slot runs inside a signal of the socket.
        _tryProcessMessage(connection, connection->socket()->readAll(), true);
        connection->deleteLater();
    });
}

void CliIpcServer::_tryProcessMessage(IpcConnection *connection, const QByteArray &bytes, bool endOfStream) {
    // Bytes that arrive after a rejection or refusal has begun to close the connection are
    // dropped.
    if (connection->closing()) {
        return;
    }
    connection->touched();
    IpcRequestFramer::Outcome outcome = connection->framer().add(bytes);
    if (outcome.kind == Kind::waiting && endOfStream) {
        outcome = connection->framer().finish();
    }
    if (outcome.kind == Kind::rejected) {
        _sendResponse(connection->socket(), outcome.message);
        // Some rejections leave the connection open for further input; the framer's outcome
        // decides.
        if (outcome.close) {
            connection->close();
        }
    } else if (outcome.kind == Kind::request) {
        // The data handler goes on at once; the answer is sent when the request is done.
        _processRequest(QPointer<IpcConnection>(connection), std::move(outcome.message));
    }
}

// Takes the secret out of the request, right or wrong, so that it never reaches the command
// handler. A secret that is not text is treated like an absent one.
bool CliIpcServer::_authorised(Json &request) const {
    const auto found = request.find(cli_ipc::kSecretKey);
    const std::string given =
        found != request.end() && found->is_string() ? found->get<std::string>() : std::string();
    request.erase(cli_ipc::kSecretKey);
    return CliIpcSecret::matches(given, secret_);
}

// The caller does not await this task, so a failure while answering is turned into an error answer
// here instead of being passed up.
QCoro::Task<void> CliIpcServer::_processRequest(QPointer<IpcConnection> connection, Json request) {
    if (!_authorised(request)) {
        _ipcLog(QStringLiteral("Refused a request without the right secret"));
        _sendResponse(connection->socket(),
                      cli_ipc::errorResponse("IPC_UNAUTHORIZED", std::string("Missing or wrong IPC secret")));
        connection->close();
        co_return;
    }
    connection->requestStarted();
    // Both ways out below call requestEnded() once, which keeps the count in balance. A refused
    // request never gets this far and needs neither call.
    freedMemory_.requestStarted();
    QByteArray bytes;
    try {
        const std::string command = commandOf(request);
        _ipcLog(QStringLiteral("IPC request: %1").arg(QString::fromStdString(command)));
        // _answer takes the command by reference, so the string must outlive the task; both stay
        // in this block until the wait is over.
        QCoro::Task<JsonText> answering = _answer(command, std::move(request));
        const JsonText response = co_await answering;
        bytes = response.text();
    } catch (const std::exception &failure) {
        _ipcLog(QStringLiteral("Error processing request: %1\n").arg(QString::fromUtf8(failure.what())));
        bytes = cli_ipc::encode(cli_ipc::errorResponse("INTERNAL_ERROR", std::string(failure.what())));
    }
    // The client may have gone while the request was answered.
    if (!connection) {
        freedMemory_.requestEnded();
        co_return;
    }
    _sendBytes(connection->socket(), bytes);
    if (bytes.size() >= kLargeAnswerBytes) {
        // Handed back once the connection and the socket's buffers are gone.
        connect(connection.data(), &QObject::destroyed, this, [this] { freedMemory_.noteFreed(); },
                Qt::QueuedConnection);
    }
    freedMemory_.requestEnded();
    connection->requestAnswered();
}

QCoro::Task<JsonText> CliIpcServer::_answer(const std::string &command, Json request) {
    // The two built-in commands come before the handler check, so they are answered even while no
    // handler is set.
    if (command == "ping") {
        co_return status("ready");
    }
    if (command == "gui.show") {
        if (showWindow_) {
            showWindow_();
        }
        // The answer is the same when no callback is set.
        co_return status("shown");
    }
    if (!handler_) {
        co_return cli_ipc::errorResponse("NO_HANDLER", std::string("Service not ready"));
    }
    QCoro::Task<JsonText> handling = handler_(std::move(request));
    co_return co_await handling;
}

void CliIpcServer::_sendResponse(QTcpSocket *socket, const Json &response) {
    _sendBytes(socket, cli_ipc::encode(response));
}

void CliIpcServer::_sendBytes(QTcpSocket *socket, const QByteArray &bytes) {
    // A failed write is only logged; the callers are not told and carry on.
    if (socket->write(bytes) != bytes.size() || !socket->flush()) {
        _ipcLog(QStringLiteral("Error sending response: %1").arg(socket->errorString()));
    }
}

} // namespace quillmarsh
