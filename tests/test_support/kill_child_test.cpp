#include "support/kill_child.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace quillmarsh::test {
namespace {

const char *const kModeVariable = "QUILLMARSH_KILL_CHILD_MODE";
const QByteArray kReady = "KILL-CHILD-READY";
const QString kChild = QStringLiteral("KillChildChild.RunsWhenStartedByTheTest");

QHash<QString, QString> childIn(const char *mode) {
    return {{QString::fromLatin1(kModeVariable), QString::fromLatin1(mode)}};
}

bool neverBegins() {
    return false;
}

// The child's side: ends at once ("end"), fails ("fail"), crashes by itself ("abort") or waits to
// be killed ("wait"); in a normal run this returns at once.
TEST(KillChildChild, RunsWhenStartedByTheTest) {
    const QString mode = qEnvironmentVariable(kModeVariable);
    if (mode.isEmpty()) {
        return;
    }
    std::printf("%s\n", kReady.constData());
    std::fflush(stdout);
    if (mode == QLatin1String("fail")) {
        ADD_FAILURE() << "the child failed";
    } else if (mode == QLatin1String("abort")) {
        std::abort();
    } else if (mode == QLatin1String("wait")) {
        std::this_thread::sleep_for(std::chrono::minutes(1));
    }
}

// Under load a child may finish its work before the test sees it begin: that round is no kill,
// and the test goes on.
TEST(KillChildTest, AChildThatEndedWellBeforeItsKillIsNoKillAndNoFailure) {
    std::mt19937 random(1);
    EXPECT_FALSE(killChildAtRandom(kChild, childIn("end"), kReady, random, 0, neverBegins));
}

TEST(KillChildTest, AChildThatEndedBeforeItsKillMustHaveEndedWell) {
    static std::mt19937 random(1);
    EXPECT_NONFATAL_FAILURE(killChildAtRandom(kChild, childIn("fail"), kReady, random, 0, neverBegins),
                            "with exit code 1");
}

// A crash of the child's own is a fault of the code under test, never a landed kill.
TEST(KillChildTest, AChildThatCrashedByItselfBeforeItsKillIsNoKillAndAFailure) {
    static std::mt19937 random(1);
    static bool counted = true;
    EXPECT_NONFATAL_FAILURE(
        counted = killChildAtRandom(kChild, childIn("abort"), kReady, random, 0, neverBegins), "by signal 6");
    EXPECT_FALSE(counted);
}

TEST(KillChildTest, ARunningChildIsKilled) {
    std::mt19937 random(1);
    EXPECT_TRUE(killChildAtRandom(kChild, childIn("wait"), kReady, random, 1000));
}

} // namespace
} // namespace quillmarsh::test
