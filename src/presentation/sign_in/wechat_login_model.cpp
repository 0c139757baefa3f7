/*
 * Runs the WeChat sign-in through an embedded web page. start() either stops at an explanatory
 * text or creates the environment, after which newWebView() prepares an address. The page's visits
 * come in through report(), which extracts the code and passes it to exchange(), where the user
 * view model signs in. Crash scopes enclose both creation steps, and the second one stays open
 * until webViewCreated() or webViewFailed() is called.
 */
#include "presentation/sign_in/wechat_login_model.h"

#include "core/app_logger.h"
#include "core/detached_task.h"
#include "core/error_text.h"
#include "data/services/api/cloud_endpoints.h"
#include "presentation/sign_in/web_view_runtime.h"
#include "presentation/sign_in/wechat_sign_in_address.h"
#include "presentation/view_models/user_view_model.h"
#include "services/cloud/crash_reporter.h"

#include <QDebug>
#include <QPointer>
#include <QUrl>

namespace quillmarsh {

namespace {

const QString kModule = QStringLiteral("WechatLogin");
// Must be defined above the two texts that append it, since globals in one source file are
// initialised in the order they are written.
const QString kInstallLines = QStringLiteral("\n\n请安装以下组件后重试：\n1. 网页视图组件 (Qt WebEngine)\n2. 网页视图组件所需的系统运行库");

void logInfo(const QString &message) {
    if (AppLogger *logger = AppLogger::instance()) {
        logger->info(kModule, message);
    }
}

void enterScope(const char *scope) {
    CrashReporter::instance().enterScope(QString::fromLatin1(scope));
}

void exitScope(const char *scope) {
    CrashReporter::instance().exitScope(QString::fromLatin1(scope));
}

} // namespace

const QString WechatLoginModel::kRuntimeText =
    QStringLiteral("当前电脑的网页视图组件不完整，无法使用微信登录。") + kInstallLines;
const QString WechatLoginModel::kSetUpFailureText = QStringLiteral("网页视图组件初始化失败，无法使用微信登录。") + kInstallLines;
// As the superuser the browser engine refuses to run inside its sandbox: no component is missing,
// and the two ways out are the ones the README gives.
const QString WechatLoginModel::kSandboxText =
    QStringLiteral("以 root 用户运行时，网页视图组件不能在沙盒中启动，无法使用微信登录。\n\n"
                   "请任选一种方式后重新启动程序：\n"
                   "1. 以普通用户身份运行\n"
                   "2. 设置环境变量 QTWEBENGINE_DISABLE_SANDBOX=1，关闭网页视图组件的沙盒");
const QString WechatLoginModel::kUnavailableText = QStringLiteral("网页视图组件不可用");
const QString WechatLoginModel::kPreparingText = QStringLiteral("正在准备登录...");
const QString WechatLoginModel::kFailedText = QStringLiteral("登录失败，请重试");

// The profile factory is held as a callable and not run here, so constructing the model touches no
// web view component.
WechatLoginModel::WechatLoginModel(QObject *parent)
    : QObject(parent), makeEnvironment_(&WebViewRuntime::profile) {}

QObject *WechatLoginModel::user() const {
    return user_;
}

void WechatLoginModel::setUser(QObject *user) {
    // An object of another type becomes null; exchange() then ends with the general failure text.
    user_ = qobject_cast<UserViewModel *>(user);
    Q_EMIT changed();
}

void WechatLoginModel::start(bool runtimeAvailable, bool refusedBySandbox) {
    isReady_ = true;
    if (!runtimeAvailable) {
        if (AppLogger *logger = AppLogger::instance()) {
            logger->warn(kModule, QStringLiteral("网页视图组件不可用，跳过网页视图"));
        }
        webViewAvailable_ = false;
        // A sandbox refusal has its own text because installing components would not cure it.
        errorMessage_ = refusedBySandbox ? kSandboxText : kRuntimeText;
        Q_EMIT changed();
        return;
    }
    setUpEnvironment();
}

void WechatLoginModel::setUpEnvironment() {
    logInfo(QStringLiteral("网页视图组件版本: ") + WebViewRuntime::version());
    logInfo(QStringLiteral("开始创建网页视图环境, userDataFolder=") + WebViewRuntime::storageFolder());
    // Both the success and the failure path leave this scope, so it remains open only if the
    // process dies while the environment is being made.
    enterScope(kCreateScope);
    try {
        environment_ = makeEnvironment_();
    } catch (...) {
        exitScope(kCreateScope);
        if (AppLogger *logger = AppLogger::instance()) {
            logger->error(kModule, QStringLiteral("网页视图环境创建失败"), errorText(std::current_exception()));
        }
        showSetUpFailure();
        return;
    }
    exitScope(kCreateScope);
    logInfo(QStringLiteral("网页视图环境创建成功"));
    newWebView();
}

// Shared by both creation steps, so a failed environment and a failed view look the same to the
// user. Clearing webViewAvailable_ also keeps retry() from building another page.
void WechatLoginModel::showSetUpFailure() {
    webViewAvailable_ = false;
    errorMessage_ = kSetUpFailureText;
    Q_EMIT changed();
}

void WechatLoginModel::webViewCreated() {
    exitScope(kRenderScope);
    logInfo(QStringLiteral("网页视图已创建"));
}

void WechatLoginModel::webViewFailed(const QString &error) {
    exitScope(kRenderScope);
    if (AppLogger *logger = AppLogger::instance()) {
        logger->error(kModule, QStringLiteral("网页视图创建失败"), error);
    }
    showSetUpFailure();
}

void WechatLoginModel::console(const QString &message) {
    // Queries are cut before printing, as sign-in addresses carry the code and the state there.
    qDebug().noquote() << WechatSignInAddress::withoutQueries(message);
}

void WechatLoginModel::newWebView() {
    // Each page gets a fresh state, kept for report() to compare with, so a redirect made for an
    // earlier page does not match.
    state_ = WechatSignInAddress::newState();
    authUrl_ = WechatSignInAddress::build(CloudEndpoints::signInBaseUrl(), WechatSignInAddress::appId(),
                                          WechatSignInAddress::redirectUri(), state_);
    enterScope(kRenderScope);
    logInfo(QStringLiteral("正在构建网页视图"));
    Q_EMIT changed();
}

void WechatLoginModel::report(const QUrl &url) {
    // Ignores visits before the first page has a state, and further ones while a code is being
    // exchanged, so one redirect reported twice starts one sign-in.
    if (url.isEmpty() || isProcessing_ || state_.isEmpty()) {
        return;
    }
    const std::optional<QString> code =
        WechatSignInAddress::codeOf(url, QUrl(WechatSignInAddress::redirectUri()), state_);
    // Ordinary pages on the way to the redirect yield no code and are passed over.
    if (!code) {
        return;
    }
    // Set before the task starts, because another visit may be reported while the exchange is
    // waiting. Only a failure clears it again.
    isProcessing_ = true;
    Q_EMIT changed();
    startDetached(kModule, exchange(*code));
}

// Takes the code by value, since the caller's copy is gone by the time a detached task resumes.
// Both objects are held by guarded pointers because either may be destroyed during the sign-in.
QCoro::Task<void> WechatLoginModel::exchange(QString code) {
    const QPointer<WechatLoginModel> self(this);
    const QPointer<UserViewModel> user(user_);
    QString failure;
    bool signedInNow = false;
    try {
        if (!user) {
            // Uses the handler below, so a missing user reaches the same failure path as an error
            // thrown by the sign-in.
            throw PlainMessageError(kFailedText);
        }
        QCoro::Task<bool> signingIn = user->loginWithWechatCode(code);
        signedInNow = co_await std::move(signingIn);
        if (!signedInNow) {
            // The user is tested again after the wait; if it is gone or has no message, the
            // general text is shown.
            failure = user && user->errorMessage() ? *user->errorMessage() : kFailedText;
        }
    } catch (...) {
        failure = errorText(std::current_exception());
    }
    // From here on members are used, so a deleted model must end the task first.
    if (!self) {
        co_return;
    }
    if (signedInNow) {
        Q_EMIT signedIn();
        co_return;
    }
    errorMessage_ = failure;
    isProcessing_ = false;
    Q_EMIT changed();
}

void WechatLoginModel::retry() {
    errorMessage_.clear();
    // A working view gets a new address with a new state, since the old page's state is not
    // reused. Otherwise only the message is cleared.
    if (webViewAvailable_) {
        newWebView();
    } else {
        Q_EMIT changed();
    }
}

} // namespace quillmarsh
