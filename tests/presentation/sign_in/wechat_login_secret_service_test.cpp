// The WeChat sign-in: its address, the code of the redirect, and the exchange over the real user
// view model and the stand-in of the cloud.
#include "data/services/api/cloud_endpoints.h"
#include "data/services/database_service.h"
#include "presentation/sign_in/wechat_login_model.h"
#include "presentation/sign_in/wechat_sign_in_address.h"
#include "presentation/support/user_session.h"
#include "presentation/view_models/user_view_model.h"
#include "core/state_error.h"
#include "services/cloud/crash_markers.h"
#include "support/await_task.h"
#include "support/local_cloud_fixture.h"
#include "support/host_process.h"
#include "support/process_services.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace quillmarsh;

namespace {

// The space becomes %20 and the ampersand %26; an unencoded ampersand would end the state at
// "quillmarsh_a b" and make "c" a parameter of its own. The mark is a fragment, so it has to stay
// last.
TEST(WechatSignInAddress, TheQrAddressHasItsParametersInOrderEncodedAndTheRedirectMark) {
    EXPECT_EQ(WechatSignInAddress::build("https://qr.example", "wx3c7e0f2a8b6d41e7",
                                         "https://api.example/api/v1/auth/wechat/callback", "quillmarsh_a b&c"),
              "https://qr.example/connect/qrconnect?appid=wx3c7e0f2a8b6d41e7"
              "&redirect_uri=https%3A%2F%2Fapi.example%2Fapi%2Fv1%2Fauth%2Fwechat%2Fcallback"
              "&response_type=code&scope=snsapi_login&state=quillmarsh_a%20b%26c#wechat_redirect");
}

// 32 hexadecimal digits of 4 bits each make the 128 bits.
TEST(WechatSignInAddress, EveryStateIs128FreshRandomBits) {
    static const QRegularExpression form(QStringLiteral("^quillmarsh_[0-9a-f]{32}$"));
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString state = WechatSignInAddress::newState();
        EXPECT_TRUE(form.match(state).hasMatch()) << state.toStdString();
        seen.insert(state);
    }
    // The set drops duplicates, so 50 entries mean that no state came twice.
    EXPECT_EQ(seen.size(), 50);
}

// The first two rows carry a code: the order of the parameters does not matter, and %2B is decoded
// to a plus sign. The following rows depart from the redirect in one respect at a time: host,
// scheme, path, state, then an empty and an absent code. The state with one more digit shows that
// a matching beginning is not enough. The last row is the QR page's own address.
TEST(WechatSignInAddress, OnlyTheRedirectWithTheSentStateAndACodeCarriesACode) {
    const QUrl redirect("https://api.example/api/v1/auth/wechat/callback");
    const QString state = "quillmarsh_00ff";
    const struct {
        QString url;
        std::optional<QString> code;
    } cases[] = {
        {"https://api.example/api/v1/auth/wechat/callback?code=C1&state=quillmarsh_00ff", QString("C1")},
        {"https://api.example/api/v1/auth/wechat/callback?state=quillmarsh_00ff&code=a%2Bb", QString("a+b")},
        {"https://other.example/api/v1/auth/wechat/callback?code=C1&state=quillmarsh_00ff", std::nullopt},
        {"http://api.example/api/v1/auth/wechat/callback?code=C1&state=quillmarsh_00ff", std::nullopt},
        {"https://api.example/api/v1/auth/other?code=C1&state=quillmarsh_00ff", std::nullopt},
        {"https://api.example/api/v1/auth/wechat/callback?code=C1&state=quillmarsh_00fe", std::nullopt},
        {"https://api.example/api/v1/auth/wechat/callback?code=C1&state=quillmarsh_00ff0", std::nullopt},
        {"https://api.example/api/v1/auth/wechat/callback?code=&state=quillmarsh_00ff", std::nullopt},
        {"https://api.example/api/v1/auth/wechat/callback?state=quillmarsh_00ff", std::nullopt},
        {"https://qr.example/connect/qrconnect?code=C1&state=quillmarsh_00ff", std::nullopt},
    };
    for (const auto &row : cases) {
        EXPECT_EQ(WechatSignInAddress::codeOf(QUrl(row.url), redirect, state), row.code) << row.url.toStdString();
    }
}

// Each address loses everything from its question mark or hash sign up to the next space, while
// the text around it stays. This keeps a sign-in code in a query out of the printed line.
TEST(WechatSignInAddress, ConsoleLinesLoseQueriesAndFragments) {
    EXPECT_EQ(WechatSignInAddress::withoutQueries(
                  "go https://api.example/cb?code=SECRET&state=s#frag now, then http://x.example/p#top"),
              "go https://api.example/cb now, then http://x.example/p");
}

TEST(WechatLoginModel, WithoutARuntimeTheRuntimeTextThenAfterRetryTheUnavailableText) {
    WechatLoginModel page;
    EXPECT_FALSE(page.isReady());
    page.start(false);
    EXPECT_TRUE(page.isReady());
    EXPECT_FALSE(page.webViewAvailable());
    EXPECT_EQ(page.errorMessage(), WechatLoginModel::kRuntimeText);
    EXPECT_EQ(page.errorMessage().split('\n').size(), 5) << "four lines with an empty one after the first";
    EXPECT_TRUE(page.authUrl().isEmpty());
    // Retry clears the message but cannot supply a runtime: the web view stays unavailable and no
    // address is made.
    page.retry();
    EXPECT_TRUE(page.errorMessage().isEmpty());
    EXPECT_FALSE(page.webViewAvailable());
    EXPECT_TRUE(page.authUrl().isEmpty());
}

// Runs the page against the real user view model and the local cloud. A plain QObject takes the
// place of the browser environment, so no web engine is needed.
class WechatLoginTest : public test::LocalCloudFixture {
protected:
    // The order matters: the server has to exist before its addresses go into the environment
    // variables, and these must be set before the view model and the page use them. Stored data of
    // user 1 and the cached user are cleared before the view model is built, so each test begins
    // signed out.
    void SetUp() override {
        test::processServices();
        LocalCloudFixture::SetUp();
        qputenv(CloudEndpoints::kApiBaseVariable, server->apiBaseUrl().toUtf8());
        qputenv(CloudEndpoints::kSignInBaseVariable, server->baseUrl().toUtf8());
        test::awaitTask(DatabaseService::instance().clearUserData(QStringLiteral("1")));
        test::forgetCachedUser();
        user = std::make_unique<UserViewModel>();
        // The view model loads on its own after construction; the page gets it only once that has
        // ended.
        ASSERT_TRUE(test::waitUntil([&] { return !user->isLoading(); }));
        page.setUser(user.get());
        page.setEnvironmentMaker([this] { return &environment; });
        // From here on the page has a state and a sign-in address, which the tests read.
        page.start(true);
    }

    void TearDown() override {
        qunsetenv(CloudEndpoints::kApiBaseVariable);
        qunsetenv(CloudEndpoints::kSignInBaseVariable);
        test::stopUserServices();
    }

    // Declared before the page, as is the user: the page holds pointers to both and is destroyed
    // first.
    QObject environment;
    std::unique_ptr<UserViewModel> user;
    WechatLoginModel page;
};

TEST_F(WechatLoginTest, AFailedEnvironmentShowsTheSetUpTextAndLeavesNoScopeOpen) {
    WechatLoginModel failing;
    // The exception must end inside start() and turn into the set-up text.
    failing.setEnvironmentMaker([]() -> QObject * { throw StateError(QStringLiteral("no profile")); });
    failing.start(true);
    EXPECT_TRUE(failing.isReady());
    EXPECT_FALSE(failing.webViewAvailable());
    EXPECT_EQ(failing.errorMessage(), WechatLoginModel::kSetUpFailureText);
    EXPECT_TRUE(failing.authUrl().isEmpty());
    // An open scope shows as a file whose name begins with the scope's name, so an empty listing
    // proves that the scope was closed despite the exception.
    const QString createMarkers = QString::fromLatin1(WechatLoginModel::kCreateScope) + "*";
    EXPECT_TRUE(QDir(CrashMarkers::defaultFolder()).entryList({createMarkers}, QDir::Files).isEmpty());
}

TEST_F(WechatLoginTest, TheRenderScopeStaysOpenFromTheBuildOfAWebViewUntilItExists) {
    // Reads the folder afresh at each call, so the checks follow the scope as it opens and closes.
    const auto renderMarkers = [] {
        return QDir(CrashMarkers::defaultFolder())
            .entryList({QString::fromLatin1(WechatLoginModel::kRenderScope) + "*"}, QDir::Files);
    };
    // Asking for the environment is what opens the render scope, so one marker exists until
    // webViewCreated() removes it.
    ASSERT_NE(page.environment(), nullptr);
    EXPECT_EQ(renderMarkers().size(), 1);
    page.webViewCreated();
    EXPECT_TRUE(renderMarkers().isEmpty());
    // A failure reported after the scope has closed still shows the error and leaves no new
    // marker.
    page.webViewFailed(QStringLiteral("no component"));
    EXPECT_EQ(page.errorMessage(), WechatLoginModel::kSetUpFailureText);
    EXPECT_FALSE(page.webViewAvailable());
    EXPECT_TRUE(renderMarkers().isEmpty());
}

TEST_F(WechatLoginTest, AWrongStateMakesNoExchangeAndTheRightOneExactlyOne) {
    EXPECT_TRUE(page.authUrl().startsWith(server->baseUrl() + "/connect/qrconnect?"));
    EXPECT_TRUE(page.authUrl().contains("state=" + page.state() + "#wechat_redirect"));
    QSignalSpy signedIn(&page, &WechatLoginModel::signedIn);

    // The redirect is genuine except for its state, so only the comparison of states can stop the
    // exchange.
    page.report(signInThroughPage(QStringLiteral("jane"), QStringLiteral("quillmarsh_guessed")));
    // A request that should not happen cannot be waited for, so a wrongly started one gets 200 ms
    // to reach the server.
    QTest::qWait(200);
    EXPECT_TRUE(requestsTo("/api/v1/auth/wechat").empty());
    EXPECT_FALSE(page.isProcessing());

    const QUrl callback = signInThroughPage(QStringLiteral("jane"), page.state());
    // The same redirect is reported three times. The first report starts the exchange, and the
    // other two must not start another with the same code.
    page.report(callback);
    page.report(callback);
    page.report(callback);
    ASSERT_TRUE(test::waitUntil([&] { return signedIn.count() == 1; }));
    EXPECT_TRUE(user->isLoggedIn());
    EXPECT_EQ(requestsTo("/api/v1/auth/wechat").size(), 1u);
    const QString log = logText();
    // The code is taken from the real redirect, so the search is for the exact value that was
    // exchanged.
    EXPECT_FALSE(log.contains(QUrlQuery(callback).queryItemValue("code"))) << "no line carries the code";
}

TEST_F(WechatLoginTest, AFailedExchangeShowsTheMessageAndRetryMakesANewState) {
    localcloud::PathFault refused;
    refused.status = 500;
    // The sign-in page itself still works; only the exchange of the code is answered with status
    // 500.
    server->addFault("/api/v1/auth/wechat", refused);
    const QString firstState = page.state();
    page.report(signInThroughPage(QStringLiteral("kate"), firstState));
    ASSERT_TRUE(test::waitUntil([&] { return !page.errorMessage().isEmpty(); }));
    EXPECT_FALSE(page.isProcessing());
    // The page shows the view model's message when there is one and its own general text
    // otherwise.
    EXPECT_EQ(page.errorMessage(), user->errorMessage().value_or(WechatLoginModel::kFailedText));
    EXPECT_FALSE(user->isLoggedIn());

    page.retry();
    EXPECT_TRUE(page.errorMessage().isEmpty());
    // With a new state, a late redirect from the first attempt no longer matches and cannot start
    // an exchange.
    EXPECT_NE(page.state(), firstState);
    EXPECT_TRUE(page.authUrl().contains(page.state()));
}

} // namespace
