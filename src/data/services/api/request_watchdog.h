#pragma once

#include "data/services/api/api_error.h"
#include "data/services/api/request_timeouts.h"

#include <QObject>
#include <QTimer>

#include <optional>

class QNetworkReply;

namespace quillmarsh {

// Watches one reply through its phases (connect, upload, answer) and aborts it when a phase
// stalls longer than its limit; expired() then names the limit that was hit.
class RequestWatchdog : public QObject {
    Q_OBJECT
public:
    // bodySize: the bytes of the request body, 0 without one.
    RequestWatchdog(QNetworkReply *reply, const RequestTimeouts &timeouts, qint64 bodySize);

    std::optional<ApiErrorKind> expired() const { return expired_; }

private:
    void onUploadProgress(qint64 sent, qint64 total);
    void onRequestSent();
    void awaitUpload();
    void awaitAnswer();
    void arm(ApiErrorKind phase, std::chrono::milliseconds limit);
    void expire();

    QNetworkReply *reply_;
    RequestTimeouts timeouts_;
    QTimer timer_;
    ApiErrorKind phase_ = ApiErrorKind::connectionTimeout;
    qint64 bodySize_;
    qint64 uploaded_ = 0;
    bool answering_ = false;
    std::optional<ApiErrorKind> expired_;
};

} // namespace quillmarsh
