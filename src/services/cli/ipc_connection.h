#pragma once

#include "services/cli/ipc_request_framer.h"

#include <QObject>
#include <QTimer>

#include <chrono>

class QTcpSocket;

namespace quillmarsh {

// One accepted connection of the IPC server: its socket, its framer, and the idle timer that
// closes it after the limit without a byte while no request is being answered.
class IpcConnection : public QObject {
public:
    IpcConnection(QTcpSocket *socket, std::chrono::milliseconds idleLimit, QObject *parent);

    QTcpSocket *socket() const { return socket_; }
    IpcRequestFramer &framer() { return framer_; }

    // Bytes arrived: the idle time starts again.
    void touched();
    void requestStarted();
    void requestAnswered();
    // Sends what is written and closes; nothing more is read.
    void close();
    bool closing() const { return closing_; }

private:
    void restartIdleTimer();

    QTcpSocket *socket_;
    IpcRequestFramer framer_;
    QTimer idleTimer_;
    int requestsInProgress_ = 0;
    bool closing_ = false;
};

} // namespace quillmarsh
