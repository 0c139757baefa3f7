/*
 * Closes a connection's socket after the idle limit, with the count of requests in progress and
 * the closing flag together deciding whether the timer may run.
 */
#include "services/cli/ipc_connection.h"

#include "services/cli/cli_ipc_server.h"

#include <QTcpSocket>

namespace quillmarsh {

IpcConnection::IpcConnection(QTcpSocket *socket, std::chrono::milliseconds idleLimit, QObject *parent)
    : QObject(parent), socket_(socket) {
    // The connection becomes the socket's parent, so the socket is deleted along with it.
    socket_->setParent(this);
    idleTimer_.setSingleShot(true);
    idleTimer_.setInterval(idleLimit);
    connect(&idleTimer_, &QTimer::timeout, this, [this] {
        _ipcLog(QStringLiteral("Closing an idle connection"));
        close();
    });
    idleTimer_.start();
}

void IpcConnection::touched() {
    restartIdleTimer();
}

void IpcConnection::requestStarted() {
    ++requestsInProgress_;
    idleTimer_.stop();
}

void IpcConnection::requestAnswered() {
    --requestsInProgress_;
    restartIdleTimer();
}

void IpcConnection::restartIdleTimer() {
    // With two requests in progress, the first answer leaves the count at 1 and the timer stays
    // stopped.
    if (requestsInProgress_ == 0 && !closing_) {
        idleTimer_.start();
    }
}

void IpcConnection::close() {
    // Set first, so that an answer finishing during the close does not start the timer again.
    closing_ = true;
    idleTimer_.stop();
    socket_->disconnectFromHost();
}

} // namespace quillmarsh
