#pragma once

#include <QObject>

namespace quillmarsh::platform {

// Counts the secure store calls under way and tells when there come to be some or none.
class SecureStoreActivity : public QObject {
    Q_OBJECT
public:
    bool busy() const { return pending_ > 0; }

    // Holds the store busy for as long as it lives.
    class PendingCall {
    public:
        explicit PendingCall(SecureStoreActivity &activity);
        ~PendingCall();
        PendingCall(const PendingCall &) = delete;
        PendingCall &operator=(const PendingCall &) = delete;

    private:
        SecureStoreActivity &activity_;
    };

Q_SIGNALS:
    void busyChanged(bool busy);

private:
    int pending_ = 0;
};

} // namespace quillmarsh::platform
