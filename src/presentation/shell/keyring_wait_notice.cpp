/*
 * Raises a flag once the secure store has stayed busy for kPatienceMs, and lowers it when the
 * store is idle, so short calls show nothing.
 */
#include "presentation/shell/keyring_wait_notice.h"

#include "platform/secure_store.h"
#include "platform/secure_store_activity.h"

namespace quillmarsh {

KeyringWaitNotice::KeyringWaitNotice(QObject *parent) : QObject(parent) {
    patience_.setSingleShot(true);
    patience_.setInterval(kPatienceMs);
    connect(&patience_, &QTimer::timeout, this, [this] { setShown(true); });
    platform::SecureStoreActivity &activity = platform::SecureStore::activity();
    connect(&activity, &platform::SecureStoreActivity::busyChanged, this, &KeyringWaitNotice::follow);
    // Picks up a call already under way, whose busyChanged came before the connection.
    follow(activity.busy());
}

void KeyringWaitNotice::follow(bool busy) {
    if (busy) {
        patience_.start();
        return;
    }
    patience_.stop();
    setShown(false);
}

void KeyringWaitNotice::setShown(bool shown) {
    if (shown != shown_) {
        shown_ = shown;
        Q_EMIT shownChanged();
    }
}

} // namespace quillmarsh
