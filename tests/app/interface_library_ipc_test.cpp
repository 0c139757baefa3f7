// A command-line run loads no interface library; the window's part is a library of its own that
// only window mode loads, and without it the command line still works.
#include "support/host_process.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

// Command-line runs with the start of what each prints: one that pings the window process (none
// runs), one that prints a help text of the application library.
struct CommandLineRun {
    QStringList arguments;
    QByteArray printedStart;
};
const QList<CommandLineRun> kCommandLineRuns = {
    {{QStringLiteral("status")},
     R"({"ok":true,"data":{"app_running":false,"app_version":"unknown","logged_in":false,"uid":null}})"
     "\n"},
    {{QStringLiteral("auto-rules"), QStringLiteral("--help")}, "auto-rules - Manage file organization rules\n"},
};

// Runs each command line, expects it to succeed, and answers what each run wrote.
QList<test::HostRun> runCommandLines(const QString &program, const QProcessEnvironment &environment) {
    QList<test::HostRun> runs;
    for (const CommandLineRun &commandLine : kCommandLineRuns) {
        const test::HostRun run = test::runProgram(program, commandLine.arguments, environment);
        EXPECT_EQ(run.exitCode, 0) << commandLine.arguments.join(' ').toStdString();
        EXPECT_TRUE(run.out.startsWith(commandLine.printedStart)) << run.out.toStdString();
        runs.append(run);
    }
    return runs;
}

} // namespace

TEST(InterfaceLibrary, ACommandLineRunLoadsNoInterfaceLibrary) {
    QProcessEnvironment environment = test::noDisplay();
    // The system loader names every library it loads, on standard error.
    environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    for (const test::HostRun &run : runCommandLines(test::hostExecutable(), environment)) {
        ASSERT_TRUE(run.err.contains("/data/app.so")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("libQt6Network.so"));
        for (const char *library : {"interface.so", "libQt6Gui.so", "libQt6Quick", "libQt6Qml", "libQt6Widgets.so",
                                    "libQt6OpenGL.so", "webview.so"}) {
            EXPECT_FALSE(run.err.contains(library)) << "a command-line run loads " << library;
        }
    }
}

TEST(InterfaceLibrary, WindowModeWithoutItFailsWithAClearMessageWhileTheCommandLineWorks) {
    // A copy of the executable and its application library, without the interface library.
    const test::TempFolder folder;
    const QString program = test::copyOfHost(folder.path(), {QStringLiteral("app.so")});

    const test::HostRun window = test::runProgram(program, {}, test::offScreen());
    EXPECT_EQ(window.exitCode, 1);
    EXPECT_TRUE(window.out.isEmpty());
    EXPECT_EQ(window.err, "The window cannot open: its interface library cannot be used (" +
                              folder.file(QStringLiteral("data/interface.so")).toUtf8() +
                              " is missing). The command line works without it.\n");

    runCommandLines(program, test::noDisplay());
}
