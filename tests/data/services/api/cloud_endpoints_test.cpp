/*
 * Checks which cloud addresses are accepted and which source supplies the API, sign-in and web
 * site addresses. The first test runs a table of addresses through the acceptance check alone. The
 * others read the base addresses while they change the process environment and the saved settings,
 * going from the built-in default to the setting to the variable, which wins over both.
 * Environment and settings persist from step to step, so the order of the statements in those
 * tests matters.
 */
#include "core/app_logger.h"
#include "data/services/api/cloud_endpoints.h"
#include "data/services/settings_store.h"
#include "support/test_environment.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

using namespace quillmarsh;

namespace {

TEST(CloudEndpoints, AcceptsHttpsAndPlainHttpOnlyToThisMachine) {
    const struct {
        const char *address;
        bool accepted;
    } cases[] = {
        {"https://api.example.com/api/v1", true},
        {"http://127.0.0.1:8080/api/v1", true},
        {"http://127.3.4.5/api/v1", true},
        {"http://[::1]:9/api/v1", true},
        {"http://localhost:9/api/v1", true},
        {"http://LOCALHOST/api/v1", true},
        {"http://api.example.com/api/v1", false},
        {"http://10.0.0.1/api/v1", false},
        {"http://127.0.0.1.example.com/", false},
        {"ftp://127.0.0.1/", false},
        {"https://user:pw@api.example.com/", false},
        {"not a url", false},
        {"https:///api/v1", false},
    };
    for (const auto &c : cases) {
        // Strict parsing turns malformed text into an invalid QUrl, so such rows test the refusal
        // of an invalid address. A host that merely begins with loopback digits is a domain name
        // and is refused over plain HTTP.
        EXPECT_EQ(CloudEndpoints::isAcceptedAddress(QUrl(c.address, QUrl::StrictMode)), c.accepted)
            << c.address;
    }
}

TEST(CloudEndpoints, EnvironmentThenSettingThenDefaultAndAWarningForARefusedAddress) {
    QCoro::waitFor(AppLogger::init());
    qunsetenv(CloudEndpoints::kApiBaseVariable);
    qunsetenv(CloudEndpoints::kSignInBaseVariable);
    EXPECT_EQ(CloudEndpoints::apiBaseUrl(), "https://api.quillmarsh.invalid/api/v1");
    EXPECT_EQ(CloudEndpoints::signInBaseUrl(), "https://open.weixin.qq.com");

    // The trailing slash is there to be dropped: the address read back ends in "v1".
    SettingsStore().setString(CloudEndpoints::kApiBaseSetting, "https://settings.example.com/api/v1/");
    SettingsStore().setString(CloudEndpoints::kSignInBaseSetting, "http://127.0.0.1:5000");
    EXPECT_EQ(CloudEndpoints::apiBaseUrl(), "https://settings.example.com/api/v1");
    EXPECT_EQ(CloudEndpoints::signInBaseUrl(), "http://127.0.0.1:5000");

    qputenv(CloudEndpoints::kApiBaseVariable, "http://127.0.0.1:4000/api/v1");
    EXPECT_EQ(CloudEndpoints::apiBaseUrl(), "http://127.0.0.1:4000/api/v1");

    // The setting saved above is still present, yet a refused variable leads to the built-in
    // default and not to that setting.
    qputenv(CloudEndpoints::kApiBaseVariable, "http://evil.example.com/api/v1?token=abc");
    EXPECT_EQ(CloudEndpoints::apiBaseUrl(), "https://api.quillmarsh.invalid/api/v1");
    const QString log = QString::fromUtf8(test::readFile(AppLogger::instance()->currentLogFile()));
    EXPECT_TRUE(log.contains("WARN [ApiClient]")) << log.toStdString();
    EXPECT_TRUE(log.contains("http://evil.example.com/api/v1"));
    // The warning names the address without its query, so the token's value must stay out of the
    // log file.
    EXPECT_FALSE(log.contains("abc"));
    qunsetenv(CloudEndpoints::kApiBaseVariable);
}

TEST(CloudEndpoints, TheWebSiteComesFromItsVariableOrSettingElseTheBuildDefault) {
    qunsetenv(CloudEndpoints::kSiteBaseVariable);
    EXPECT_EQ(CloudEndpoints::siteBaseUrl(), "https://www.quillmarsh.invalid");
    SettingsStore().setString(CloudEndpoints::kSiteBaseSetting, "https://site.example.com/");
    EXPECT_EQ(CloudEndpoints::siteBaseUrl(), "https://site.example.com");
    qputenv(CloudEndpoints::kSiteBaseVariable, "http://127.0.0.1:7000");
    EXPECT_EQ(CloudEndpoints::siteBaseUrl(), "http://127.0.0.1:7000");
    qunsetenv(CloudEndpoints::kSiteBaseVariable);
    SettingsStore().remove(CloudEndpoints::kSiteBaseSetting);
}

} // namespace
