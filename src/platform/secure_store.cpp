/*
 * Forwards each credential call to the backend in use and counts it as pending until it ends. One
 * backend serves the whole process: the one given to useBackend or, without one, the system's
 * store, fetched at the first call.
 */
#include "platform/secure_store.h"

#include "platform/secure_store_activity.h"

namespace quillmarsh::platform {

namespace {

std::shared_ptr<SecureStoreBackend> &chosenBackend() {
    static std::shared_ptr<SecureStoreBackend> backend;
    return backend;
}

// Kept for the whole call, so that a backend replaced meanwhile is not destroyed under it.
std::shared_ptr<SecureStoreBackend> currentBackend() {
    std::shared_ptr<SecureStoreBackend> &backend = chosenBackend();
    if (!backend) {
        backend = systemSecureStore();
    }
    return backend;
}

} // namespace

SecureStoreActivity &SecureStore::activity() {
    // Never deleted, so it stays valid even while static objects are being destroyed.
    static SecureStoreActivity *const activity = new SecureStoreActivity();
    return *activity;
}

void SecureStore::useBackend(std::shared_ptr<SecureStoreBackend> backend) {
    // An empty pointer makes the next call fetch the system's store again.
    chosenBackend() = std::move(backend);
}

QCoro::Task<std::optional<QString>> SecureStore::read(QString key) {
    const std::shared_ptr<SecureStoreBackend> backend = currentBackend();
    // Lives in the coroutine frame across the await, so the count drops whether the call returns
    // or throws.
    const SecureStoreActivity::PendingCall pending(activity());
    co_return co_await backend->read(std::move(key));
}

QCoro::Task<void> SecureStore::write(QString key, QString value) {
    const std::shared_ptr<SecureStoreBackend> backend = currentBackend();
    const SecureStoreActivity::PendingCall pending(activity());
    co_await backend->write(std::move(key), std::move(value));
}

QCoro::Task<void> SecureStore::remove(QString key) {
    const std::shared_ptr<SecureStoreBackend> backend = currentBackend();
    const SecureStoreActivity::PendingCall pending(activity());
    co_await backend->remove(std::move(key));
}

} // namespace quillmarsh::platform
