// The host executable answers --help and --version itself, without its application library.
#include "support/host_process.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {
// The expected help text in full. The test compares the output with it exactly, so a command added
// to the host's help, or one space of column alignment changed there, needs the same edit here.
const char *kHelp = "Quillmarsh - Intelligent File Organizer\n"
                    "\n"
                    "Usage: Quillmarsh <command> [options]\n"
                    "\n"
                    "Commands:\n"
                    "  launch              Start Quillmarsh GUI\n"
                    "  status              Check app status (login)\n"
                    "  auto-rules          Manage file organization rules\n"
                    "  watchdog            Manage protection rules\n"
                    "  condition-templates Manage reusable condition templates\n"
                    "  action-templates    Manage reusable action templates\n"
                    "  file-types          Manage file type groups\n"
                    "  common-dirs         Manage frequently used directories\n"
                    "  logs                View execution logs\n"
                    "  feedback            Submit bug reports, feature requests\n"
                    "\n"
                    "Global Options:\n"
                    "  --help              Show this help\n"
                    "  --version           Show version\n"
                    "\n"
                    "Run \"Quillmarsh <command> --help\" for subcommand details.\n"
                    "\n"
                    "NOTE: Most commands require Quillmarsh GUI to be running.\n";
} // namespace

// Each program is run as a separate process and judged by its exit code and what it writes to its
// output and error streams.
TEST(Host, AnswersHelpAndVersionWithoutItsLibrary) {
    // A copy of the executable with no "data" folder beside it.
    const test::TempFolder folder;
    const QString lonely = test::copyOfHost(folder.path());

    // The installed executable and the lonely copy must give identical answers, which shows that
    // the answers don't depend on what lies beside the program.
    for (const QString &program : {test::hostExecutable(), lonely}) {
        // The extra "status" shows that a leading --help wins over a command after it.
        test::HostRun run = test::runProgram(program, {QStringLiteral("--help"), QStringLiteral("status")});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out.toStdString(), kHelp);
        // Counts the line ends apart from the comparison above, so a line lost from both the host
        // and kHelp still fails.
        EXPECT_EQ(run.out.count('\n'), 23);
        run = test::runProgram(program, {QStringLiteral("--version")});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, "Quillmarsh v26.05.47+52\n");
    }
    // Anything else needs the library.
    const test::HostRun run = test::runProgram(lonely, {QStringLiteral("--help=x")});
    // "--help=x" only begins like the flag, so the host goes on to load the library, and the copy
    // can't.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains("Cannot load")) << run.err.toStdString();
}
