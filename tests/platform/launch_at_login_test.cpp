/*
 * Takes one autostart entry through being written, hidden and removed, then checks how paths are
 * escaped for its Exec line. The first test uses the configuration folder that QStandardPaths
 * names, and its steps build on each other.
 */
#include "platform/launch_at_login.h"

#include "support/test_environment.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace quillmarsh;
using platform::LaunchAtLogin;

TEST(LaunchAtLogin, TheEntryLivesInTheAutostartFolderAndQuotesTheExecutable) {
    const LaunchAtLogin launch(QStringLiteral("Quillmarsh"), QStringLiteral("/opt/My Apps/Quill\"marsh"));
    EXPECT_EQ(launch.entryPath(), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                      "/autostart/Quillmarsh.desktop");
    // Clears any entry left by an earlier run, so that the following check starts from a known
    // state.
    launch.disable();
    EXPECT_FALSE(launch.isEnabled());
    launch.enable();
    EXPECT_TRUE(launch.isEnabled());
    const QByteArray entry = test::readFile(launch.entryPath());
    EXPECT_TRUE(entry.startsWith("[Desktop Entry]\nType=Application\nName=Quillmarsh\n"));
    // The quote is escaped for the Exec rules, then its backslash for the value rules.
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/My Apps/Quill\\\\\"marsh\"\n")) << entry.toStdString();

    QFile file(launch.entryPath());
    ASSERT_TRUE(file.open(QIODevice::Append));
    // The file still exists after this, so isEnabled() must read its contents and accept spaces
    // around the equals sign.
    file.write("Hidden = true\n");
    file.close();
    EXPECT_FALSE(launch.isEnabled());
    launch.disable();
    EXPECT_FALSE(QFileInfo::exists(launch.entryPath()));
    launch.disable(); // nothing to remove is no error
}

TEST(LaunchAtLogin, ExecArgumentsEscapeWhatTheFormatReserves) {
    // Two layers of escaping add up: a dollar sign first gets one backslash, which the second
    // layer doubles, and a single backslash grows to four. A percent sign is doubled instead.
    const QList<std::pair<QString, QString>> cases{
        {"/usr/bin/quillmarsh", "\"/usr/bin/quillmarsh\""},
        {"/a b/c", "\"/a b/c\""},
        {"/x$HOME/`id`", "\"/x\\\\$HOME/\\\\`id\\\\`\""},
        {"/back\\slash", "\"/back\\\\\\\\slash\""},
        {"/100%/q", "\"/100%%/q\""},
        {"/line\nbreak", "\"/line\\nbreak\""},
    };
    for (const auto &[path, exec] : cases) {
        EXPECT_EQ(LaunchAtLogin::execArgument(path), exec) << path.toStdString();
    }
}
