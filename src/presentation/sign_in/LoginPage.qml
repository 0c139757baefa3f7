import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The sign-in page: logo, title, slogan, the terms with their links, the view model's error
// and the WeChat button, which takes no click until the terms are ticked. The whole page moves
// the window.
Item {
    id: page

    property var user: null
    property bool termsAccepted: false
    // The page's own minimise and exit buttons; off where a title bar above already has them.
    property bool windowButtons: true
    signal wechatRequested

    objectName: "loginPage"

    DragHandler {
        target: null
        onActiveChanged: {
            if (active)
                page.Window.window.startSystemMove()
        }
    }

    component LinkText: Text {
        id: link

        property string page

        font.pixelSize: Theme.bodySize
        color: Theme.accentText
        Accessible.role: Accessible.Link
        Accessible.name: text

        HoverHandler { cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: UrlOpener.open(LegalLinks.url(link.page, L10n.language)) }
    }

    Row {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 8
        visible: page.windowButtons
        spacing: 4

        ToolButton {
            objectName: "loginMinimize"
            Accessible.name: L10n.t("minimize")
            ToolTip.text: L10n.t("minimize")
            ToolTip.visible: hovered
            onClicked: page.Window.window.showMinimized()
            contentItem: Icon { glyph: "minimize"; size: 16; color: Theme.textSecondary }
        }
        ToolButton {
            objectName: "loginExit"
            Accessible.name: L10n.t("exitApp")
            ToolTip.text: L10n.t("exitApp")
            ToolTip.visible: hovered
            onClicked: Qt.quit()
            contentItem: Icon { glyph: "power"; size: 16; color: Theme.textSecondary }
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(400, page.width - 48)
        spacing: 16

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 80
            implicitHeight: 80
            radius: 18
            color: Theme.accent

            Icon {
                anchors.centerIn: parent
                glyph: "logo"
                size: 44
                color: "white"
            }
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: L10n.t("appTitle")
            font.pixelSize: Theme.titleLargeSize
            font.bold: true
            color: Theme.textPrimary
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: L10n.t("appSlogan")
            font.pixelSize: Theme.bodyLargeSize
            color: Theme.textSecondary
        }

        Flow {
            Layout.fillWidth: true
            Layout.topMargin: 16
            spacing: 4

            Text {
                height: termsBox.height
                verticalAlignment: Text.AlignVCenter
                text: L10n.t("agreeToTerms")
                font.pixelSize: Theme.bodySize
                color: Theme.textPrimary
            }
            LinkText {
                objectName: "loginUserAgreement"
                height: termsBox.height
                verticalAlignment: Text.AlignVCenter
                text: L10n.t("userAgreement")
                page: "service"
            }
            LinkText {
                objectName: "loginPrivacyPolicy"
                height: termsBox.height
                verticalAlignment: Text.AlignVCenter
                text: L10n.t("privacyPolicy")
                page: "privacy"
            }
            CheckBox {
                id: termsBox

                objectName: "loginTermsBox"
                Accessible.name: L10n.t("agreeToTerms")
                checked: page.termsAccepted
                onToggled: page.termsAccepted = checked
            }
        }

        Rectangle {
            objectName: "loginErrorBox"
            Layout.fillWidth: true
            visible: page.user !== null && page.user.errorMessage.length > 0
            implicitHeight: errorRow.implicitHeight + 16
            radius: 6
            color: Theme.severityBackgrounds.error
            border.color: Theme.danger

            RowLayout {
                id: errorRow

                x: 10
                y: 8
                width: parent.width - 20
                spacing: 8

                Icon { glyph: "error"; size: 18; color: Theme.danger }
                Text {
                    objectName: "loginErrorText"
                    Layout.fillWidth: true
                    text: page.user !== null ? page.user.errorMessage : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.bodySize
                    color: Theme.danger
                }
                ToolButton {
                    objectName: "loginErrorClose"
                    Accessible.name: "close"
                    onClicked: page.user.clearError()
                    contentItem: Icon { glyph: "close"; size: 14; color: Theme.danger }
                }
            }
        }

        // Invisible and let through every pointer event until the terms are ticked.
        GradientFilledButton {
            id: wechatButton

            objectName: "loginWechatButton"
            text: L10n.t("continueWithWechat")
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            opacity: page.termsAccepted ? 1 : 0
            visible: true
            enabled: page.termsAccepted
            handler: page.termsAccepted ? () => page.wechatRequested() : null
            contentItem: RowLayout {
                spacing: 10

                Item { Layout.fillWidth: true }
                Icon { glyph: "wechat"; size: 22; color: "white" }
                Text {
                    text: wechatButton.text
                    font.pixelSize: Theme.bodyLargeSize
                    color: "white"
                }
                Item { Layout.fillWidth: true }
            }
        }
    }
}
