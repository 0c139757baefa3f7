/*
 * Checks AppInfo before and after its init call. The first test needs a process in which init has
 * not run, since it expects both static accessors to throw StateError. The second builds its own
 * AppInfo and needs no init.
 */
#include "core/app_info.h"

#include "build_constants.h"
#include "core/state_error.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

using namespace quillmarsh;

TEST(AppInfo, RaisesTheStateErrorBeforeInitThenGivesTheBuildValues) {
    const QString expected = "AppInfo 未初始化，请先调用 AppInfo.init()";
    // The unary plus turns each lambda into a function pointer, which gives both the one type the
    // list needs.
    for (const auto &call : {+[] { AppInfo::instance(); }, +[] { AppInfo::versionString(); }}) {
        try {
            call();
            ADD_FAILURE() << "no error before init";
        } catch (const StateError &error) {
            EXPECT_EQ(error.message(), expected);
        }
    }

    QCoro::waitFor(AppInfo::init());
    const AppInfo info = AppInfo::instance();
    EXPECT_EQ(info.appName, build::kAppName);
    EXPECT_EQ(info.version, build::kVersion);
    EXPECT_EQ(info.buildNumber, build::kBuildNumber);
    EXPECT_EQ(AppInfo::versionString(), build::kVersion);
}

TEST(AppInfo, BuildNumberIntIsZeroWhenTheBuildNumberIsNoWholeNumber) {
    const auto number = [](const char *text) {
        return AppInfo{"Quillmarsh", text, "1.0.0"}.buildNumberInt();
    };
    EXPECT_EQ(number("128"), 128);
    EXPECT_EQ(number(""), 0);
    // Leading digits are not enough: "12a" gives 0, not 12.
    EXPECT_EQ(number("12a"), 0);
    EXPECT_EQ(number("1.5"), 0);
}
