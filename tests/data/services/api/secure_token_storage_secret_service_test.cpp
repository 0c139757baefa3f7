// The kept sign-in in the private keyring the test wrapper starts.
#include "data/services/api/secure_token_storage.h"
#include "platform/secure_store.h"
#include "support/await_task.h"

#include <QMap>
#include <gtest/gtest.h>

using namespace quillmarsh;
using test::awaitTask;

namespace {

// Reads the keyring directly, past SecureTokenStorage, so the tests see the exact text that was
// stored.
std::optional<QString> stored(const QString &key) {
    return awaitTask(platform::SecureStore::read(key));
}

TEST(SecureTokenStorage, ValidityComparesTheExpiryAsAnInstant) {
    SecureTokenStorage storage;
    // With no expiry stored there is no valid token; this relies on the keyring holding no earlier
    // sign-in.
    EXPECT_FALSE(awaitTask(storage.hasValidToken()));

    const QDateTime soonUtc = QDateTime::currentDateTimeUtc().addSecs(60);
    awaitTask(storage.saveTokens("tok", "tok", soonUtc));
    EXPECT_TRUE(stored("expires_at")->endsWith('Z'));
    EXPECT_EQ(stored("refresh_token"), "tok");
    EXPECT_EQ(awaitTask(storage.getAccessToken()), "tok");
    // Compared in milliseconds, so an expiry cut to whole seconds on its way through the store
    // would fail here.
    EXPECT_EQ(awaitTask(storage.getExpiresAt())->toMSecsSinceEpoch(), soonUtc.toMSecsSinceEpoch());
    EXPECT_TRUE(awaitTask(storage.hasValidToken()));

    const struct {
        const char *name;
        QDateTime expiry;
        bool valid;
    } cases[] = {
        {"UTC, past", QDateTime::currentDateTimeUtc().addSecs(-60), false},
        {"local, future", QDateTime::currentDateTime().addSecs(60), true},
        {"local, past", QDateTime::currentDateTime().addSecs(-60), false},
    };
    for (const auto &c : cases) {
        awaitTask(storage.saveTokens("tok", "tok", c.expiry));
        EXPECT_EQ(awaitTask(storage.hasValidToken()), c.valid) << c.name;
    }
    // The loop's last case leaves a local time in the store. It is written without a zone mark and
    // with milliseconds, 23 characters in all, and the cases above show that it is still read back
    // as local time.
    const QString local = *stored("expires_at");
    EXPECT_FALSE(local.endsWith('Z'));
    EXPECT_EQ(local.size(), QStringLiteral("2024-05-01T09:15:02.318").size()) << local.toStdString();

    // Text that is no date reads as no expiry, and without an expiry the token does not count as
    // valid.
    awaitTask(platform::SecureStore::write("expires_at", "next week"));
    EXPECT_FALSE(awaitTask(storage.getExpiresAt()).has_value());
    EXPECT_FALSE(awaitTask(storage.hasValidToken()));

    awaitTask(storage.clearTokens());
    EXPECT_FALSE(stored("access_token").has_value());
    EXPECT_FALSE(stored("expires_at").has_value());
}

// QtKeychain cannot be made to refuse one key, so a store of our own stands in for it here.
TEST(SecureTokenStorage, WhenATokenKeyCannotBeDeletedEveryKeyOfTheProgramGoes) {
    QMap<QString, QString> entries = {{"access_token", "a"}, {"refresh_token", "a"},  {"expires_at", "x"},
                                      {"device_id", "d"},    {"cached_user_id", "1"}, {"cached_email", "e"},
                                      {"someone_else", "s"}};
    bool refuseOnce = true;
    SecureTokenStorage::Backend backend;
    // The key is taken by value so that the coroutine owns it, while entries is captured by
    // reference and has to outlive the storage that uses this backend.
    backend.read = [&](QString key) -> QCoro::Task<std::optional<QString>> {
        co_return entries.contains(key) ? std::optional<QString>(entries.value(key)) : std::nullopt;
    };
    backend.write = [&](QString key, QString value) -> QCoro::Task<void> {
        entries.insert(key, value);
        co_return;
    };
    backend.remove = [&](QString key) -> QCoro::Task<void> {
        // Refuses a single time. The first attempt on "refresh_token" fails, and the clearing of
        // all the program's keys that follows can then delete it too.
        if (key == "refresh_token" && refuseOnce) {
            refuseOnce = false;
            throw platform::SecureStoreError("locked");
        }
        entries.remove(key);
        co_return;
    };
    SecureTokenStorage storage(backend);
    EXPECT_NO_THROW(awaitTask(storage.clearTokens()));
    // The device id and the cached user data go along with the tokens, while a key the program
    // does not own stays.
    EXPECT_EQ(entries.keys(), QStringList{"someone_else"});

    backend.remove = [](QString) -> QCoro::Task<void> {
        throw platform::SecureStoreError("unreachable");
        // Never reached, but it makes the lambda a coroutine, so the error is raised when the task
        // is awaited and not at the call itself.
        co_return;
    };
    EXPECT_NO_THROW(awaitTask(SecureTokenStorage(backend).clearTokens()));
}

} // namespace
