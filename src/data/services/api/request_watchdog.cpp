#include "data/services/api/request_watchdog.h"

#include <QNetworkReply>

namespace quillmarsh {

RequestWatchdog::RequestWatchdog(QNetworkReply *reply, const RequestTimeouts &timeouts, qint64 bodySize)
    : reply_(reply), timeouts_(timeouts), bodySize_(bodySize) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &RequestWatchdog::expire);
    connect(reply, &QNetworkReply::uploadProgress, this, &RequestWatchdog::onUploadProgress);
    connect(reply, &QNetworkReply::requestSent, this, &RequestWatchdog::onRequestSent);
    connect(reply, &QNetworkReply::metaDataChanged, this, &RequestWatchdog::awaitAnswer);
    connect(reply, &QNetworkReply::downloadProgress, this, &RequestWatchdog::awaitAnswer);
    connect(reply, &QNetworkReply::finished, &timer_, &QTimer::stop);
    arm(ApiErrorKind::connectionTimeout, timeouts_.connect);
}

void RequestWatchdog::onUploadProgress(qint64 sent, qint64 total) {
    if (sent <= 0 || answering_) {
        return;
    }
    uploaded_ = sent;
    if (sent >= total) {
        awaitAnswer();
    } else {
        awaitUpload();
    }
}

// Qt reports the request sent once its first bytes are out; a body may still be on its way.
void RequestWatchdog::onRequestSent() {
    if (answering_) {
        return;
    }
    if (uploaded_ >= bodySize_) {
        awaitAnswer();
    } else {
        awaitUpload();
    }
}

// Each bit of progress restarts the send limit, so it measures a stall, not the whole upload.
void RequestWatchdog::awaitUpload() {
    if (timeouts_.send) {
        arm(ApiErrorKind::sendTimeout, *timeouts_.send);
    } else {
        timer_.stop();
    }
}

// Every sign of the answer restarts the receive limit, so it measures a pause, not the whole.
void RequestWatchdog::awaitAnswer() {
    answering_ = true;
    arm(ApiErrorKind::receiveTimeout, timeouts_.receive);
}

void RequestWatchdog::arm(ApiErrorKind phase, std::chrono::milliseconds limit) {
    phase_ = phase;
    timer_.start(limit);
}

void RequestWatchdog::expire() {
    if (reply_->isFinished()) {
        return;
    }
    expired_ = phase_;
    reply_->abort();
}

} // namespace quillmarsh
