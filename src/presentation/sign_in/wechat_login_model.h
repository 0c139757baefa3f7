#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace quillmarsh {

class UserViewModel;

// The WeChat sign-in page: whether the web view can be shown, the QR address with a fresh
// state for every web view, and the exchange of the first sign-in code its navigations carry.
class WechatLoginModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *user READ user WRITE setUser NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY changed)
    Q_PROPERTY(bool isReady READ isReady NOTIFY changed)
    Q_PROPERTY(bool webViewAvailable READ webViewAvailable NOTIFY changed)
    Q_PROPERTY(QString authUrl READ authUrl NOTIFY changed)
    // The web view profile the page's web views are placed in.
    Q_PROPERTY(QObject *environment READ environment NOTIFY changed)
    // The page's fixed texts.
    Q_PROPERTY(QString preparingText READ preparingText CONSTANT)
    Q_PROPERTY(QString unavailableText READ unavailableText CONSTANT)
public:
    static const QString kRuntimeText;
    static const QString kSetUpFailureText;
    static const QString kSandboxText;
    static const QString kUnavailableText;
    static const QString kPreparingText;
    static const QString kFailedText;
    static constexpr const char *kCreateScope = "wechat_webview_create";
    static constexpr const char *kRenderScope = "wechat_inappwebview_render";

    // Gives the web view environment, which outlives the page; may raise.
    using EnvironmentMaker = std::function<QObject *()>;

    explicit WechatLoginModel(QObject *parent = nullptr);

    QObject *user() const;
    void setUser(QObject *user);
    QString errorMessage() const { return errorMessage_; }
    bool isProcessing() const { return isProcessing_; }
    bool isReady() const { return isReady_; }
    bool webViewAvailable() const { return webViewAvailable_; }
    QString authUrl() const { return authUrl_; }
    QObject *environment() const { return environment_; }
    const QString &state() const { return state_; }
    static QString preparingText() { return kPreparingText; }
    static QString unavailableText() { return kUnavailableText; }

    // Where the environment comes from; the web view component's profile unless replaced.
    void setEnvironmentMaker(EnvironmentMaker maker) { makeEnvironment_ = std::move(maker); }

    // Sets the page up with the answer of the runtime probe: without a runtime the page shows
    // the runtime text, or the sandbox text when the sandbox kept the runtime from starting, and
    // offers no sign-in; with one, the environment (a failure shows the set-up failure text) and
    // a QR address for the first web view.
    Q_INVOKABLE void start(bool runtimeAvailable, bool refusedBySandbox = false);
    // The web view of the current QR address exists.
    Q_INVOKABLE void webViewCreated();
    // The web view could not be made: the set-up failure text, no sign-in.
    Q_INVOKABLE void webViewFailed(const QString &error);
    // A console message of the web view, written to the debug console without the queries
    // and fragments of the addresses in it.
    Q_INVOKABLE static void console(const QString &message);
    // A navigation the web view reported (load start, load stop or history).
    Q_INVOKABLE void report(const QUrl &url);
    // Clears the error; a page with a web view gets a new one with a new state.
    Q_INVOKABLE void retry();

    // The exchange of one code; emits signedIn on success.
    QCoro::Task<void> exchange(QString code);

Q_SIGNALS:
    void changed();
    void signedIn();

private:
    void setUpEnvironment();
    void showSetUpFailure();
    void newWebView();

    UserViewModel *user_ = nullptr;
    QString errorMessage_;
    bool isProcessing_ = false;
    bool isReady_ = false;
    bool webViewAvailable_ = true;
    QString state_;
    QString authUrl_;
    QObject *environment_ = nullptr;
    EnvironmentMaker makeEnvironment_;
};

} // namespace quillmarsh
