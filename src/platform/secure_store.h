#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace quillmarsh::platform {

class SecureStoreActivity;

// The secure credential store could not be reached or refused the operation.
class SecureStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where the store's calls go: the system's store, or a stand-in put in its place.
class SecureStoreBackend {
public:
    virtual ~SecureStoreBackend() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
};

// The system's secure credential store, encrypted per user account (the Secret Service
// on Linux). There is no plain-file fallback: when the store cannot be reached, every call
// throws SecureStoreError and nothing is written anywhere else.
class SecureStore {
public:
    // All of the application's keys live under this one service name.
    static constexpr const char *kServiceName = "brisk_ledger";

    // The value stored under the key, or nothing when no value is stored.
    static QCoro::Task<std::optional<QString>> read(QString key);
    // Stores the value under the key, replacing any earlier value.
    static QCoro::Task<void> write(QString key, QString value);
    // Deletes the key; a key that is not stored is no error.
    static QCoro::Task<void> remove(QString key);

    // Whether calls are under way: the system may hold one back while it asks the user for
    // the keyring's password.
    static SecureStoreActivity &activity();
    // Sends the calls to the given backend from now on; none sends them to the system's store.
    static void useBackend(std::shared_ptr<SecureStoreBackend> backend);
};

// The system's own store behind SecureStore.
std::shared_ptr<SecureStoreBackend> systemSecureStore();

} // namespace quillmarsh::platform
