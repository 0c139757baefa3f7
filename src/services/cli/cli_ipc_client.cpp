/*
 * Opens a socket for each request, writes the JSON with the secret added and lets a reader collect
 * the answer. A failed connection and a failed write both become the error answer that tells the
 * user to start the program. The socket lives in the sending coroutine, which aborts it before
 * each return. The ping takes the same path with a shorter time-out.
 */
#include "services/cli/cli_ipc_client.h"

#include "core/utf8_check.h"
#include "services/cli/cli_ipc_secret.h"
#include "services/cli/ipc_response_reader.h"
#include "services/cli/json_completeness.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>

namespace quillmarsh {

using cli_ipc::Json;

namespace {
IpcAnswer notRunning() {
    return IpcAnswer::of(cli_ipc::errorResponse(
        "APP_NOT_RUNNING", std::string("Quillmarsh is not running. Start it with: Quillmarsh launch")));
}

// Connected, or false as soon as the connection is refused or the time is up.
QCoro::Task<bool> connectWithin(QTcpSocket &socket, const QHostAddress &address,
                                std::chrono::milliseconds timeout) {
    const QDeadlineTimer deadline(timeout);
    socket.connectToHost(address, cli_ipc::kPort);
    // A socket passes through several states before it is connected, so each change is tested anew
    // and the next wait gets only the time left: 1200 ms into a limit of 5000, at most 3800 more.
    while (socket.state() != QAbstractSocket::ConnectedState) {
        if (socket.state() == QAbstractSocket::UnconnectedState || deadline.hasExpired()) {
            co_return false;
        }
        const std::chrono::milliseconds left(deadline.remainingTime());
        auto changed = qCoro(&socket, &QAbstractSocket::stateChanged, left);
        const auto state = co_await changed;
        if (!state) {
            co_return false;
        }
    }
    co_return true;
}

void addSecret(Json &request) {
    // Erasing first drops a secret the caller put in, even when none can be read, and makes the
    // new one the last key, since an ordered object appends new keys.
    request.erase(cli_ipc::kSecretKey);
    if (const auto secret = CliIpcSecret::read()) {
        request[cli_ipc::kSecretKey] = *secret;
    }
}
} // namespace

QCoro::Task<IpcAnswer> CliIpcClient::send(Json request, std::chrono::milliseconds timeout) {
    addSecret(request);
    QTcpSocket socket;
    // With kUntilAnswered (-1) the connect gets 5000 ms, while the reader below still gets -1.
    const std::chrono::milliseconds connectTimeout = timeout.count() < 0 ? kDefaultTimeout : timeout;
    const QHostAddress address(QString::fromLatin1(cli_ipc::kHost));
    QCoro::Task<bool> connecting = connectWithin(socket, address, connectTimeout);
    const bool connected = co_await connecting;
    if (!connected) {
        socket.abort();
        co_return notRunning();
    }
    const QByteArray bytes = cli_ipc::encode(request);
    if (socket.write(bytes) != bytes.size()) {
        socket.abort();
        co_return notRunning();
    }
    socket.flush();
    IpcAnswer answer = co_await _readResponse(socket, timeout);
    socket.abort();
    co_return answer;
}

QCoro::Task<IpcAnswer> CliIpcClient::_readResponse(QTcpSocket &socket, std::chrono::milliseconds timeout) {
    IpcResponseReader reader(&socket, timeout);
    // The result may be there as soon as the reader is built; waiting for a signal already sent
    // would not end.
    if (!reader.result()) {
        auto finished = qCoro(&reader, &IpcResponseReader::finished);
        co_await finished;
    }
    co_return *reader.result();
}

QCoro::Task<bool> CliIpcClient::isServerRunning() {
    Json ping = Json::object();
    ping["command"] = "ping";
    QCoro::Task<IpcAnswer> pinging = send(std::move(ping), kPingTimeout);
    const IpcAnswer answer = co_await pinging;
    co_return answer.ok == true;
}

bool CliIpcClient::_isJsonComplete(const QByteArray &buffer) {
    // A read can stop inside a character: with only the first of the two bytes of "é" there, the
    // buffer is not valid UTF-8 yet.
    if (checkUtf8(std::string_view(buffer.constData(), std::size_t(buffer.size()))).status !=
        Utf8Status::valid) {
        return false;
    }
    JsonCompletenessScanner scanner;
    scanner.feed(buffer);
    return scanner.complete();
}

} // namespace quillmarsh
