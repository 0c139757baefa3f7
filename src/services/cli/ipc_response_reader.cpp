#include "services/cli/ipc_response_reader.h"

#include "core/utf8_check.h"

#include <QTcpSocket>

namespace quillmarsh {

using cli_ipc::errorResponse;

namespace {

// What the socket keeps of an answer before it is read into the reader's own buffer: one piece
// it reuses, rather than fresh memory for every piece of a long answer.
constexpr qint64 kSocketBuffer = qint64(1) << 20;

} // namespace

IpcResponseReader::IpcResponseReader(QTcpSocket *socket, std::chrono::milliseconds timeout)
    : socket_(socket), timeout_(timeout) {
    socket_->setReadBufferSize(kSocketBuffer);
    connect(socket_, &QTcpSocket::readyRead, this, &IpcResponseReader::onData);
    connect(socket_, &QTcpSocket::errorOccurred, this, &IpcResponseReader::onSocketError);
    connect(socket_, &QTcpSocket::disconnected, this, &IpcResponseReader::onEndOfStream);
    if (timeout_.count() >= 0) {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &IpcResponseReader::onTimeout);
        timer_.start(timeout_);
    }
    // Bytes that came with the connection are already waiting.
    if (socket_->bytesAvailable() > 0) {
        onData();
    }
}

void IpcResponseReader::onData() {
    if (result_) {
        return;
    }
    readAvailable();
    if (!scanner_.complete() ||
        checkUtf8(std::string_view(buffer_.bytes().data(), std::size_t(buffer_.bytes().size()))).status !=
            Utf8Status::valid) {
        return;
    }
    finishWithBuffer("Failed to parse response");
}

void IpcResponseReader::readAvailable() {
    for (qint64 available = 0; (available = socket_->bytesAvailable()) > 0;) {
        const qint64 read = socket_->read(buffer_.room(available), available);
        buffer_.keep(read);
        if (read <= 0) {
            return;
        }
        scanner_.feed(buffer_.last(read));
    }
}

void IpcResponseReader::onSocketError() {
    if (socket_->error() == QAbstractSocket::RemoteHostClosedError) {
        onEndOfStream();
        return;
    }
    if (!result_) {
        finish(IpcAnswer::of(errorResponse("IPC_ERROR", "Communication error: " + socket_->errorString())));
    }
}

void IpcResponseReader::onEndOfStream() {
    if (result_) {
        return;
    }
    readAvailable();
    if (buffer_.isEmpty()) {
        finish(IpcAnswer::of(errorResponse("IPC_ERROR", std::string("Connection closed"))));
        return;
    }
    finishWithBuffer("Incomplete response");
}

void IpcResponseReader::onTimeout() {
    if (!result_) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout_).count();
        finish(IpcAnswer::of(errorResponse("IPC_TIMEOUT", "Response timed out (" + std::to_string(seconds) + "s)")));
    }
}

void IpcResponseReader::finishWithBuffer(const char *otherwise) {
    std::optional<IpcAnswer> answer = IpcAnswer::read(std::move(buffer_).take());
    finish(answer ? std::move(*answer) : IpcAnswer::of(errorResponse("IPC_ERROR", std::string(otherwise))));
}

void IpcResponseReader::finish(IpcAnswer result) {
    timer_.stop();
    disconnect(socket_, nullptr, this, nullptr);
    result_ = std::move(result);
    Q_EMIT finished();
}

} // namespace quillmarsh

// Its meta-object in this file: a program that reads answers takes no other class of the layer.
#include "moc_ipc_response_reader.cpp"
