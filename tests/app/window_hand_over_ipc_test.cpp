// A window process that finds the port taken hands over to the running one and ends.
#include "services/cli/cli_ipc_secret.h"
#include "services/cli/cli_ipc_server.h"
#include "support/await_task.h"
#include "support/host_process.h"

#include <gtest/gtest.h>

using namespace quillmarsh;

TEST(WindowHandOver, ASecondWindowProcessAsksTheRunningOneToShowItselfAndEndsWithZero) {
    int shown = 0;
    CliIpcServer running({}, [&shown] { ++shown; });
    test::awaitTask(running.start());
    const auto secret = CliIpcSecret::read();
    ASSERT_TRUE(secret);

    // No argument, an unknown word and "--HELP" all reach the application's window mode.
    const QList<QStringList> starts{{}, {QStringLiteral("help")}, {QStringLiteral("--HELP")}};
    for (const QStringList &arguments : starts) {
        const int before = shown;
        const test::HostRun run = test::runHost(arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments.join(' ').toStdString();
        EXPECT_TRUE(test::waitUntil([&] { return shown == before + 1; }, 10000));
        EXPECT_TRUE(run.out.isEmpty()); // no help text: the host did not answer "--HELP" itself
    }
    // The failed bind left the running process's secret alone.
    EXPECT_EQ(CliIpcSecret::read(), secret);
}
