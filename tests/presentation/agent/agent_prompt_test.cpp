/*
 * Checks the text that tells an agent how to run the program. One test composes it from a fixed
 * path and drive prefix and checks its size and chosen lines; the other checks that the running
 * executable's path and the home folder are filled in.
 */
#include "presentation/agent/agent_prompt.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

TEST(AgentPrompt, TheWindowsFormIsTheFixedTextOf726Characters) {
    const QString prompt = AgentPrompt::compose("C:\\Program Files\\Quillmarsh\\Quillmarsh.exe", "C:");
    // The size holds for these two arguments only, as the path is written out twice and the prefix
    // goes into the example rule.
    EXPECT_EQ(prompt.size(), 726);
    const QStringList lines = prompt.split('\n');
    // An assertion, so the indexing below stays within the list.
    ASSERT_EQ(lines.size(), 15) << "fourteen lines, each ended by a line feed";
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_TRUE(lines[1].isEmpty() && lines[4].isEmpty() && lines[7].isEmpty());
    EXPECT_EQ(lines[2], "Command path: \"C:\\Program Files\\Quillmarsh\\Quillmarsh.exe\"");
    EXPECT_EQ(lines[5], "Run `\"C:\\Program Files\\Quillmarsh\\Quillmarsh.exe\" --help` to see all available commands.");
    EXPECT_EQ(lines[9], "- Create rule: auto-rules create --name \"...\" --source \"C:/Downloads\" --condition "
                        "\"ext:jpg,png\" --action \"move:C:/Pictures/{Year}/{Month}\"");
    EXPECT_EQ(lines[13], "- Start GUI: launch");
}

TEST(AgentPrompt, TheLinuxFormNamesTheRunningExecutableAndTheUsersHome) {
    const QString prompt = AgentPrompt::text();
    const QString command = QCoreApplication::applicationFilePath();
    EXPECT_TRUE(prompt.contains("Command path: \"" + command + "\"\n"));
    EXPECT_TRUE(prompt.contains("Run `\"" + command + "\" --help`"));
    EXPECT_TRUE(prompt.contains("--source \"" + QDir::homePath() + "/Downloads\""));
    EXPECT_TRUE(prompt.contains("move:" + QDir::homePath() + "/Pictures/{Year}/{Month}\""));
    EXPECT_FALSE(prompt.contains("C:"));
    EXPECT_TRUE(prompt.endsWith('\n'));
}

} // namespace
