import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The WeChat QR sign-in over the sign-in page: a strip that moves the window with back and
// close, then the error with retry, the preparing ring, the unavailable text or the web view.
Rectangle {
    id: page

    property var user: null
    readonly property WechatLoginModel model: wechat
    signal backRequested

    objectName: "wechatLoginPage"
    color: Theme.base

    WechatLoginModel {
        id: wechat

        user: page.user
        onSignedIn: page.backRequested()
    }

    // The QR page shows once the environment is ready and nothing else is to be shown.
    readonly property bool showsWebView: wechat.errorMessage.length === 0 && wechat.isReady && wechat.webViewAvailable

    Component.onCompleted: wechat.start(WebViewRuntime.available, WebViewRuntime.refusedBySandbox)
    onShowsWebViewChanged: showsWebView ? webViewHost.build() : webViewHost.clear()

    Item {
        id: strip

        anchors.left: parent.left
        anchors.right: parent.right
        height: 40

        DragHandler {
            target: null
            onActiveChanged: {
                if (active)
                    page.Window.window.startSystemMove()
            }
        }
        ToolButton {
            objectName: "wechatBack"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: L10n.t("back")
            ToolTip.text: L10n.t("back")
            ToolTip.visible: hovered
            onClicked: page.backRequested()
            contentItem: Icon { glyph: "back"; size: 16; color: Theme.textSecondary }
        }
        ToolButton {
            objectName: "wechatClose"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: L10n.t("exitApp")
            ToolTip.text: L10n.t("exitApp")
            ToolTip.visible: hovered
            // As the title bar's close: into the tray, or onto the taskbar where there is no tray.
            onClicked: WindowPutAway.putAway(page.Window.window)
            contentItem: Icon { glyph: "close"; size: 16; color: Theme.textSecondary }
        }
    }

    Item {
        anchors.top: strip.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        ColumnLayout {
            objectName: "wechatError"
            anchors.centerIn: parent
            width: Math.min(400, parent.width - 48)
            visible: wechat.errorMessage.length > 0
            spacing: 16

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: errorRow.implicitHeight + 24
                radius: 6
                color: Theme.severityBackgrounds.error
                border.color: Theme.danger

                RowLayout {
                    id: errorRow

                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 10

                    Icon { Layout.alignment: Qt.AlignTop; glyph: "error"; size: 20; color: Theme.danger }
                    Text {
                        objectName: "wechatErrorText"
                        Layout.fillWidth: true
                        text: wechat.errorMessage
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: Theme.bodySize
                        color: Theme.danger
                    }
                }
            }
            GradientFilledButton {
                objectName: "wechatRetry"
                Layout.alignment: Qt.AlignHCenter
                text: L10n.t("retry")
                handler: () => wechat.retry()
            }
        }

        ColumnLayout {
            objectName: "wechatPreparing"
            anchors.centerIn: parent
            visible: wechat.errorMessage.length === 0 && !wechat.isReady
            spacing: 12

            ProgressRing { Layout.alignment: Qt.AlignHCenter }
            Text {
                text: wechat.preparingText
                font.pixelSize: Theme.bodySize
                color: Theme.textSecondary
            }
        }

        Text {
            objectName: "wechatUnavailable"
            anchors.centerIn: parent
            visible: wechat.errorMessage.length === 0 && wechat.isReady && !wechat.webViewAvailable
            text: wechat.unavailableText
            font.pixelSize: Theme.bodyLargeSize
            color: Theme.danger
        }

        // The web view comes from its own file, made only when the component is there: a build
        // or a machine without it never loads the web view module.
        Item {
            id: webViewHost

            property Item view: null

            function build() {
                const component = Qt.createComponent("WechatWebView.qml")
                if (component.status !== Component.Ready) {
                    wechat.webViewFailed(component.errorString())
                    return
                }
                view = component.createObject(webViewHost, {signIn: wechat})
                if (view === null)
                    wechat.webViewFailed("WechatWebView")
                else
                    view.anchors.fill = webViewHost
            }

            function clear() {
                if (view !== null)
                    view.destroy()
                view = null
            }

            objectName: "wechatWebViewHost"
            anchors.fill: parent
        }
    }
}
