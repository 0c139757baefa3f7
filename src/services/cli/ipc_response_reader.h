#pragma once

#include "services/cli/answer_buffer.h"
#include "services/cli/ipc_answer.h"
#include "services/cli/json_completeness.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

class QTcpSocket;

namespace quillmarsh {

// Reads one answer from a connected socket: the first of a complete answer, a socket error,
// the end of the stream or the time-out decides the result; later events are ignored.
class IpcResponseReader : public QObject {
    Q_OBJECT
public:
    // A negative time-out waits for as long as the connection lives.
    IpcResponseReader(QTcpSocket *socket, std::chrono::milliseconds timeout);

    const std::optional<IpcAnswer> &result() const { return result_; }

Q_SIGNALS:
    void finished();

private:
    void onData();
    // Moves what the socket holds into the buffer and scans it.
    void readAvailable();
    void onSocketError();
    void onEndOfStream();
    void onTimeout();
    // The answer in the buffer, or the transport error `otherwise` when it is none.
    void finishWithBuffer(const char *otherwise);
    void finish(IpcAnswer result);

    QTcpSocket *socket_;
    std::chrono::milliseconds timeout_;
    AnswerBuffer buffer_;
    // Fed only the bytes that came since, so a long answer is scanned once.
    JsonCompletenessScanner scanner_;
    QTimer timer_;
    std::optional<IpcAnswer> result_;
};

} // namespace quillmarsh
