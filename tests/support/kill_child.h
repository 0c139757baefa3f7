#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <random>

namespace quillmarsh::test {

// Starts this test program again running only the test named by gtestFilter, with the extra
// environment, waits until the child prints `ready`, then kills it with SIGKILL a random moment
// of up to latestMicros later. True when the kill landed before the child was done.
bool killChildAtRandom(const QString &gtestFilter, const QHash<QString, QString> &environment,
                       const QByteArray &ready, std::mt19937 &random, int latestMicros);

} // namespace quillmarsh::test
