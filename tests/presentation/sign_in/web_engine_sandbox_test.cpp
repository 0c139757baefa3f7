// The browser engine and the superuser: as root without the sandbox turned off the web view
// counts as unavailable before the engine starts, and the WeChat page names the sandbox as the
// cause with the two ways out.
#include "platform/process_identity.h"
#include "presentation/sign_in/web_engine_sandbox.h"
#include "presentation/sign_in/web_view_runtime.h"
#include "presentation/sign_in/wechat_login_model.h"

#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

#ifdef QUILLMARSH_WEBVIEW_MODULE
// The component of the build tree, started as the program starts it: before the application
// object, with no sandbox switch anywhere.
const bool componentStarted = [] {
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    WebViewRuntime::initializeBeforeApplication({}, QStringLiteral(QUILLMARSH_WEBVIEW_MODULE));
    return WebViewRuntime::available();
}();
#endif

TEST(WebEngineSandbox, TheSuperuserStartsTheEngineOnlyWithTheSandboxTurnedOff) {
    const struct {
        bool superuser;
        const char *disableSandbox; // nullptr: not set
        const char *engineFlags;
        QStringList arguments;
        bool mayStart;
    } cases[] = {
        {false, nullptr, nullptr, {}, true},
        {true, nullptr, nullptr, {}, false},
        {true, nullptr, "--disable-gpu", {QStringLiteral("--sandbox")}, false},
        {true, "1", nullptr, {}, true},
        {true, "", nullptr, {}, true},
        {true, nullptr, nullptr, {QStringLiteral("--no-sandbox")}, true},
        {true, nullptr, "--disable-gpu --no-sandbox", {}, true},
    };
    for (const auto &row : cases) {
        row.disableSandbox ? qputenv("QTWEBENGINE_DISABLE_SANDBOX", row.disableSandbox)
                           : qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        row.engineFlags ? qputenv("QTWEBENGINE_CHROMIUM_FLAGS", row.engineFlags)
                        : qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        EXPECT_EQ(webEngineMayStart(row.superuser, row.arguments), row.mayStart)
            << row.superuser << " " << (row.disableSandbox ? row.disableSandbox : "-") << " "
            << (row.engineFlags ? row.engineFlags : "-") << " " << row.arguments.join(' ').toStdString();
    }
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}

#ifdef QUILLMARSH_WEBVIEW_MODULE
TEST(WebEngineSandbox, AsRootTheComponentStaysUnstartedAndTheWechatPageNamesTheSandbox) {
    if (!platform::runsAsSuperuser()) {
        GTEST_SKIP() << "only the superuser meets the sandbox's refusal";
    }
    EXPECT_FALSE(componentStarted);
    EXPECT_TRUE(WebViewRuntime::refusedBySandbox());
    WechatLoginModel page;
    page.start(WebViewRuntime::available(), WebViewRuntime::refusedBySandbox());
    EXPECT_FALSE(page.webViewAvailable());
    EXPECT_EQ(page.errorMessage(), WechatLoginModel::kSandboxText);
}
#endif

TEST(WebEngineSandbox, TheSandboxTextGivesBothWaysOutAndNoInstallAdvice) {
    WechatLoginModel page;
    page.start(false, true);
    const QString text = page.errorMessage();
    EXPECT_TRUE(text.contains("沙盒")) << text.toStdString();
    EXPECT_TRUE(text.contains("QTWEBENGINE_DISABLE_SANDBOX=1")) << text.toStdString();
    EXPECT_TRUE(text.contains("普通用户")) << text.toStdString();
    EXPECT_FALSE(text.contains("安装")) << text.toStdString();
    EXPECT_FALSE(page.webViewAvailable());
}

} // namespace
