// The WeChat sign-in end to end in the real web view: the window's root view signed out, the
// terms ticked, the WeChat page's web view filling the stand-in's QR page, the redirect's code
// exchanged once for the right state only, then the shell.
#include "data/services/api/cloud_endpoints.h"
#include "presentation/root_objects.h"
#include "presentation/sign_in/web_view_runtime.h"
#include "presentation/sign_in/wechat_login_model.h"
#include "presentation/support/surface_host.h"
#include "presentation/support/user_session.h"
#include "presentation/ui_module.h"
#include "presentation/view_models/user_view_model.h"
#include "services/cloud/crash_markers.h"
#include "support/local_cloud_fixture.h"
#include "support/process_services.h"

#include <QDir>
#include <QJsonDocument>
#include <QQuickItem>
#include <QTest>
#include <QUrlQuery>

using namespace quillmarsh;

namespace {

// The web view component starts before the application object of the test's main; Chromium
// refuses to run as root inside its sandbox, and the virtual X server has no GPU.
const bool webViewStarted = [] {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    WebViewRuntime::initializeBeforeApplication({}, QStringLiteral(QUILLMARSH_WEBVIEW_MODULE));
    return WebViewRuntime::available();
}();

// The titles of the stand-in's QR page and of its callback's closing page.
const QString kQrPageTitle = QStringLiteral("Local cloud sign-in");
const QString kCallbackPageTitle = QStringLiteral("Local cloud sign-in done");

class WechatWebViewTest : public test::LocalCloudFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(webViewStarted);
        test::processServices();
        LocalCloudFixture::SetUp();
        qputenv(CloudEndpoints::kApiBaseVariable, server->apiBaseUrl().toUtf8());
        qputenv(CloudEndpoints::kSignInBaseVariable, server->baseUrl().toUtf8());
        test::forgetCachedUser();
        objects = std::make_unique<RootObjects>();
        objects->exposeToInterface();
        host = std::make_unique<test::SurfaceHost>(QSize(1000, 760));
        ASSERT_TRUE(host->load(QUrl(QString::fromLatin1(kInterfaceRoot) + "shell/MyApp.qml")))
            << host->warnings().join('\n').toStdString();
    }

    void TearDown() override {
        host.reset();
        objects.reset();
        qunsetenv(CloudEndpoints::kApiBaseVariable);
        qunsetenv(CloudEndpoints::kSignInBaseVariable);
        test::stopUserServices();
    }

    QQuickItem *waitFor(const QString &objectName) {
        QQuickItem *found = nullptr;
        test::waitUntil([&] { return (found = host->find(objectName)) != nullptr; });
        return found;
    }

    // The web view, once it has loaded the whole page of that title.
    static bool showsPage(QQuickItem *view, const QString &title) {
        return test::waitUntil([&] {
            return view->property("title").toString() == title && !view->property("loading").toBool() &&
                   view->property("loadProgress").toInt() == 100;
        });
    }

    // Fills the QR page's "sign in as" form as a user would, the state field first when given.
    static void signInOnThePage(QQuickItem *view, const QString &name, const QString &forgedState = {}) {
        QString script;
        if (!forgedState.isEmpty()) {
            script += QStringLiteral("document.querySelector('input[name=state]').value = '%1';").arg(forgedState);
        }
        script += QStringLiteral("document.querySelector('input[name=name]').value = '%1';"
                                 "document.forms[0].submit();")
                      .arg(name);
        ASSERT_TRUE(QMetaObject::invokeMethod(view, "runJavaScript", Q_ARG(QString, script)));
    }

    static QStringList openScopeMarkers() {
        return QDir(CrashMarkers::defaultFolder()).entryList({QStringLiteral("wechat_*")}, QDir::Files);
    }

    std::unique_ptr<RootObjects> objects;
    std::unique_ptr<test::SurfaceHost> host;
};

TEST_F(WechatWebViewTest, TheQrPageSignsInOnceForTheSentStateAndTheShellShows) {
    host->click(waitFor("loginTermsBox"));
    host->click(waitFor("loginWechatButton"));
    QQuickItem *page = waitFor("wechatLoginPage");
    ASSERT_NE(page, nullptr);
    auto *signIn = qvariant_cast<WechatLoginModel *>(page->property("model"));
    ASSERT_NE(signIn, nullptr);
    QQuickItem *view = waitFor("wechatWebView");
    ASSERT_NE(view, nullptr) << signIn->errorMessage().toStdString();
    ASSERT_TRUE(showsPage(view, kQrPageTitle)) << view->property("url").toString().toStdString();
    EXPECT_TRUE(openScopeMarkers().isEmpty()) << openScopeMarkers().join(',').toStdString();
    EXPECT_EQ(signIn->environment()->property("persistentStoragePath").toString(), WebViewRuntime::storageFolder());

    signInOnThePage(view, "jane", "quillmarsh_guessed");
    ASSERT_TRUE(showsPage(view, kCallbackPageTitle));
    QTest::qWait(300);
    EXPECT_TRUE(requestsTo("/api/v1/auth/wechat").empty()) << "a forged state is no sign-in";
    EXPECT_FALSE(signIn->isProcessing());

    view->setProperty("url", QUrl(signIn->authUrl()));
    ASSERT_TRUE(showsPage(view, kQrPageTitle));
    signInOnThePage(view, "jane");
    ASSERT_NE(waitFor("mainShell"), nullptr) << signIn->errorMessage().toStdString();
    EXPECT_TRUE(objects->userViewModel()->isLoggedIn());
    const auto exchanges = requestsTo("/api/v1/auth/wechat");
    ASSERT_EQ(exchanges.size(), 1u) << "load start, load stop and history: one exchange";
    const QString code = QJsonDocument::fromJson(exchanges.front().body)["code"].toString();
    ASSERT_FALSE(code.isEmpty());
    const QString log = logText();
    EXPECT_FALSE(log.contains(code)) << "no line carries the sign-in code";
    EXPECT_FALSE(log.contains("quillmarsh_guessed")) << "no line carries a navigated address's query";
    EXPECT_TRUE(host->warnings().isEmpty()) << host->warnings().join('\n').toStdString();
}

} // namespace
