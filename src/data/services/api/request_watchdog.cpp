#include "data/services/api/request_watchdog.h"

#include <QNetworkReply>

namespace quillmarsh {

RequestWatchdog::RequestWatchdog(QNetworkReply *reply, const RequestTimeouts &timeouts)
    : reply_(reply), timeouts_(timeouts) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &RequestWatchdog::expire);
    connect(reply, &QNetworkReply::uploadProgress, this, &RequestWatchdog::onUploadProgress);
    connect(reply, &QNetworkReply::requestSent, this, &RequestWatchdog::awaitAnswer);
    connect(reply, &QNetworkReply::metaDataChanged, this, &RequestWatchdog::awaitAnswer);
    connect(reply, &QNetworkReply::downloadProgress, this, &RequestWatchdog::awaitAnswer);
    connect(reply, &QNetworkReply::finished, &timer_, &QTimer::stop);
    arm(ApiErrorKind::connectionTimeout, timeouts_.connect);
}

void RequestWatchdog::onUploadProgress(qint64 sent, qint64 total) {
    if (sent <= 0 || sent_) {
        return;
    }
    if (sent >= total) {
        awaitAnswer();
    } else if (timeouts_.send) {
        arm(ApiErrorKind::sendTimeout, *timeouts_.send);
    } else {
        timer_.stop();
    }
}

// Every sign of the answer restarts the receive limit, so it measures a pause, not the whole.
void RequestWatchdog::awaitAnswer() {
    sent_ = true;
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
