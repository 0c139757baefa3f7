import QtQuick
import QtWebEngine
import Quillmarsh

// The web view of the WeChat sign-in: placed in the page's environment, it opens the QR address
// it was made with and reports every navigation (load start, load stop, history) to the page.
WebEngineView {
    id: view

    required property WechatLoginModel signIn

    objectName: "wechatWebView"
    profile: signIn.environment
    url: signIn.authUrl

    onLoadingChanged: loadingInfo => view.signIn.report(loadingInfo.url)
    onUrlChanged: view.signIn.report(view.url)
    onJavaScriptConsoleMessage: (level, message) => view.signIn.console(message)
    Component.onCompleted: view.signIn.webViewCreated()
}
