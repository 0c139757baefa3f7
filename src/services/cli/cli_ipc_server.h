#pragma once

#include "core/error_text.h"
#include "core/json_text.h"
#include "services/cli/cli_ipc_messages.h"
#include "services/cli/idle_memory_return.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <string>

class QTcpServer;
class QTcpSocket;

namespace quillmarsh {

class IpcConnection;

// The port could not be bound; the window process takes it to mean that another one listens.
class CliIpcBindError : public PlainMessageError {
public:
    using PlainMessageError::PlainMessageError;
};

// The window process's end of the loopback channel: answers "ping" and "gui.show" itself and
// hands every other request to the command handler. Every request must carry the run's
// secret; a connection that sends too much, not JSON, or nothing for 30 s is closed.
class CliIpcServer : public QObject {
public:
    // Answers a request with its answer already written.
    using CommandHandler = std::function<QCoro::Task<JsonText>(cli_ipc::Json request)>;
    using ShowWindowCallback = std::function<void()>;
    static constexpr std::chrono::milliseconds kIdleLimit{30000};

    explicit CliIpcServer(CommandHandler handler = {}, ShowWindowCallback showWindow = {},
                          std::chrono::milliseconds idleLimit = kIdleLimit, QObject *parent = nullptr);

    // Binds 127.0.0.1:19527 and listens until the process ends, then writes this run's secret.
    // Raises CliIpcBindError when the port cannot be bound (the secret file is left alone then).
    // A second call while listening does nothing.
    QCoro::Task<void> start();
    bool isRunning() const { return running_; }

    // While not accepting, the port stays taken and connecting clients wait in the system's
    // queue; they are served once accepting resumes. The window process claims the port early
    // and accepts only when it can answer.
    void setAccepting(bool accepting);
    void setCommandHandler(CommandHandler handler) { handler_ = std::move(handler); }
    void setShowWindowCallback(ShowWindowCallback showWindow) { showWindow_ = std::move(showWindow); }

private:
    void _handleClient(QTcpSocket *socket);
    void _tryProcessMessage(IpcConnection *connection, const QByteArray &bytes, bool endOfStream);
    QCoro::Task<void> _processRequest(QPointer<IpcConnection> connection, cli_ipc::Json request);
    QCoro::Task<JsonText> _answer(const std::string &command, cli_ipc::Json request);
    void _sendResponse(QTcpSocket *socket, const cli_ipc::Json &response);
    void _sendBytes(QTcpSocket *socket, const QByteArray &bytes);
    bool _authorised(cli_ipc::Json &request) const;

    QTcpServer *server_ = nullptr;
    bool running_ = false;
    quint16 port_ = cli_ipc::kPort;
    CommandHandler handler_;
    ShowWindowCallback showWindow_;
    std::chrono::milliseconds idleLimit_;
    std::string secret_;
    IdleMemoryReturn freedMemory_;
};

// Lines of the server go to the developer log only, under the name "CliIpc".
void _ipcLog(const QString &message);

} // namespace quillmarsh
