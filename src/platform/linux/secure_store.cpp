/*
 * Carries credential reads, writes and deletions to the Secret Service, one QtKeychain job per
 * call. Each method keeps its job in its own coroutine frame, awaits it through runJob and sorts
 * the resulting error: a missing entry is a normal answer for reading and deleting, other errors
 * are thrown as SecureStoreError. Nothing is kept between calls.
 */
#include "platform/secure_store.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

namespace quillmarsh::platform {

namespace {

// Runs one keychain job to its end. The job is owned here (no auto-delete) so that its
// result can still be read after the awaited signal.
template <typename JobType> QCoro::Task<QKeychain::Error> runJob(JobType &job) {
    job.setAutoDelete(false);
    // With the fallback off, a keyring that cannot be reached makes the job fail instead of
    // storing the secret in plain text.
    job.setInsecureFallback(false);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    co_return job.error();
}

// All three arguments are filled in at once, so a key that itself contains "%3" is kept as
// written. The stored value stays out of the message.
SecureStoreError failure(const char *what, const QString &key, const QKeychain::Job &job) {
    return SecureStoreError(QStringLiteral("secure store %1 of \"%2\" failed: %3")
                                .arg(what, key, job.errorString())
                                .toStdString());
}

// The Secret Service through QtKeychain.
class KeychainSecureStore : public SecureStoreBackend {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
};

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
    QKeychain::ReadPasswordJob job(SecureStore::kServiceName);
    job.setKey(key);
    const QKeychain::Error error = co_await runJob(job);
    if (error == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (error != QKeychain::NoError) {
        throw failure("read", key, job);
    }
    co_return job.textData();
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value) {
    QKeychain::WritePasswordJob job(SecureStore::kServiceName);
    job.setKey(key);
    job.setTextData(value);
    if (co_await runJob(job) != QKeychain::NoError) {
        throw failure("write", key, job);
    }
}

QCoro::Task<void> KeychainSecureStore::remove(QString key) {
    QKeychain::DeletePasswordJob job(SecureStore::kServiceName);
    job.setKey(key);
    const QKeychain::Error error = co_await runJob(job);
    // Deleting an absent key succeeds, so a removal may be repeated.
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound) {
        throw failure("delete", key, job);
    }
}

} // namespace

std::shared_ptr<SecureStoreBackend> systemSecureStore() {
    return std::make_shared<KeychainSecureStore>();
}

} // namespace quillmarsh::platform
