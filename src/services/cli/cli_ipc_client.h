#pragma once

#include "services/cli/ipc_answer.h"

#include <QByteArray>
#include <QCoroTask>

#include <chrono>

class QTcpSocket;

namespace quillmarsh {

// One request and one answer per connection to the window process on 127.0.0.1:19527.
// Never raises: every failure comes back as {"ok":false,"error":{...}}.
class CliIpcClient {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{5000};
    static constexpr std::chrono::milliseconds kPingTimeout{2000};
    // For work the program answers only when it is done: the answer is awaited for as long as
    // the connection lives; the connect keeps the default time-out.
    static constexpr std::chrono::milliseconds kUntilAnswered{-1};

    // Sends the request with the run's secret as its last key (none when the secret file
    // cannot be read) and answers the window process's reply or a transport error.
    static QCoro::Task<IpcAnswer> send(cli_ipc::Json request, std::chrono::milliseconds timeout = kDefaultTimeout);
    // A ping with the 2 s time-out; true only when its "ok" is exactly true.
    static QCoro::Task<bool> isServerRunning();

    // Whether an unframed message is complete: bracket depth below 1 outside strings, and
    // not ending inside a multi-byte character. Empty is not complete.
    static bool _isJsonComplete(const QByteArray &buffer);

private:
    static QCoro::Task<IpcAnswer> _readResponse(QTcpSocket &socket, std::chrono::milliseconds timeout);
};

} // namespace quillmarsh
