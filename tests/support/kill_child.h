#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <random>

namespace quillmarsh::test {

// Starts this test program again running only the test named by gtestFilter, with the extra
// environment, waits until the child prints `ready` and, when given, until workBegun answers true
// (asked every millisecond: the child's first intent is stored, say), then kills it with SIGKILL a
// random moment of up to latestMicros later. True when the kill landed before the child was done.
bool killChildAtRandom(const QString &gtestFilter, const QHash<QString, QString> &environment,
                       const QByteArray &ready, std::mt19937 &random, int latestMicros,
                       const std::function<bool()> &workBegun = {});

// Counts a kill test's rounds: the kills that landed with work under way (intents left open for the
// recovery pass) are the ones that count.
class KillTally {
public:
    void heard(bool killed, qsizetype intentsLeftOpen) {
        ++rounds_;
        killed_ += killed ? 1 : 0;
        underWay_ += killed && intentsLeftOpen > 0 ? 1 : 0;
    }
    // Rounds whose child ended by itself before the kill are in rounds() but not in killed().
    int rounds() const { return rounds_; }
    int killed() const { return killed_; }
    int underWay() const { return underWay_; }

private:
    int rounds_ = 0;
    int killed_ = 0;
    int underWay_ = 0;
};

} // namespace quillmarsh::test
