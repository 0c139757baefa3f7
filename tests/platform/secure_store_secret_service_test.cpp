/*
 * Takes one SecureStore key through absence, a first write, an overwrite and removal, blocking on
 * each coroutine with QCoro::waitFor so that a step starts only after the one before it has
 * finished.
 */
#include "platform/secure_store.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

using namespace quillmarsh::platform;

// Runs against the private Secret Service that the test wrapper starts.
TEST(SecureStore, WritesReadsReplacesAndDeletesAKey) {
    const QString key = QStringLiteral("device_id");
    EXPECT_EQ(QCoro::waitFor(SecureStore::read(key)), std::nullopt);

    QCoro::waitFor(SecureStore::write(key, QStringLiteral("first")));
    EXPECT_EQ(QCoro::waitFor(SecureStore::read(key)), QStringLiteral("first"));
    QCoro::waitFor(SecureStore::write(key, QStringLiteral("second 值")));
    EXPECT_EQ(QCoro::waitFor(SecureStore::read(key)), QStringLiteral("second 值"));

    QCoro::waitFor(SecureStore::remove(key));
    EXPECT_EQ(QCoro::waitFor(SecureStore::read(key)), std::nullopt);
    // The key is already gone here, so a second removal has to pass without an exception.
    EXPECT_NO_THROW(QCoro::waitFor(SecureStore::remove(key)));
}
