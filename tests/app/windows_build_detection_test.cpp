/*
 * Feeds version texts to isWindows11VersionText, which takes the number after the first "10.0."
 * and draws the line between 21999 and 22000; a missing number or one too long for an integer
 * gives false.
 */
#include "app/windows_build_detection.h"

#include <QList>
#include <gtest/gtest.h>

using namespace quillmarsh;

TEST(WindowsBuildDetection, TheBuildAfterTheFirst10Dot0DecidesWindows11) {
    const QList<std::pair<QString, bool>> cases{
        {"Microsoft Windows [Version 10.0.22631.4317]", true},
        {"Microsoft Windows [Version 10.0.19045]", false},
        {"10.0.22000", true},
        {"10.0.21999", false},
        {"Version 10.0.", false},
        {"Debian GNU/Linux 12 (bookworm)", false},
        {"10.0.99999999999999999999999", false},
        {"6.1.7601 then 10.0.22000", true},
    };
    for (const auto &[text, windows11] : cases) {
        EXPECT_EQ(isWindows11VersionText(text), windows11) << text.toStdString();
    }
}
