import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The signed-in user with sign-out and account removal, and the devices bound to the account;
// the sign-in page in its place while nobody is signed in.
Item {
    id: page

    property var user: null
    readonly property AccountPageModel model: account

    objectName: "accountPage"

    AccountPageModel {
        id: account

        user: page.user
    }

    onVisibleChanged: {
        if (visible)
            account.startVisit()
    }

    function failed(titleKey) {
        const message = page.user.errorMessage.length > 0 ? page.user.errorMessage : L10n.t("operationFailed")
        ConfirmDialog.inform(page, {title: L10n.t(titleKey), content: message, confirmText: L10n.t("ok")})
    }

    function confirmLogout() {
        ConfirmDialog.show(page, {
            title: L10n.t("logoutTitle"),
            content: L10n.t("logoutMessage"),
            confirmText: L10n.t("logout"),
            cancelText: L10n.t("cancel"),
            confirmStyle: "danger"
        }).then(confirmed => {
            if (confirmed === true && page.user !== null)
                page.user.logoutQml()
        })
    }

    function confirmDeleteAccount() {
        ConfirmDialog.show(page, {
            title: L10n.t("deleteAccountTitle"),
            titleIcon: "warning",
            titleIconColor: Qt.binding(() => Theme.danger),
            content: deleteAccountContent,
            confirmText: L10n.t("confirmDelete"),
            cancelText: L10n.t("cancel"),
            confirmStyle: "danger",
            maxWidth: 420
        }).then(confirmed => {
            if (confirmed === true && page.user !== null)
                page.user.deleteAccountQml().then(deleted => {
                    if (deleted === false && page.visible)
                        page.failed("deleteFailed")
                })
        })
    }

    function confirmRemoveDevice(recordId) {
        ConfirmDialog.show(page, {
            title: L10n.t("confirmRemoveDevice"),
            content: L10n.t("removeDeviceWarning"),
            confirmText: L10n.t("confirm"),
            cancelText: L10n.t("cancel"),
            confirmStyle: "danger"
        }).then(confirmed => {
            if (confirmed === true && page.user !== null)
                page.user.removeDeviceQml(recordId).then(removed => {
                    if (removed === false && page.visible)
                        page.failed("removeDeviceFailed")
                })
        })
    }

    Component {
        id: deleteAccountContent

        ColumnLayout {
            spacing: 8

            Text {
                Layout.fillWidth: true
                text: L10n.t("deleteAccountWarning")
                wrapMode: Text.Wrap
                font.pixelSize: Theme.bodySize
                font.bold: true
                color: Theme.danger
            }
            Text {
                Layout.fillWidth: true
                text: L10n.t("deleteAccountDataLoss")
                wrapMode: Text.Wrap
                font.pixelSize: Theme.bodySize
                color: Theme.textPrimary
            }
            Text {
                Layout.fillWidth: true
                text: "• " + L10n.t("allRulesDeleted")
                wrapMode: Text.Wrap
                font.pixelSize: Theme.bodySize
                color: Theme.textPrimary
            }
            Text {
                Layout.fillWidth: true
                text: "• " + L10n.t("dataCannotRecover")
                wrapMode: Text.Wrap
                font.pixelSize: Theme.bodySize
                color: Theme.textPrimary
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: prompt.implicitHeight + 16
                radius: 4
                color: Theme.severityBackgrounds.error

                Text {
                    id: prompt

                    x: 8
                    y: 8
                    width: parent.width - 16
                    text: L10n.t("deleteAccountConfirmPrompt")
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.captionSize
                    color: Theme.danger
                }
            }
        }
    }

    // In the shell, under the title bar that already minimises and ends the program.
    LoginPage {
        anchors.fill: parent
        visible: !account.hasUser
        user: page.user
        windowButtons: false
    }

    Flickable {
        anchors.fill: parent
        visible: account.hasUser
        contentHeight: column.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column

            x: 24
            y: 24
            width: page.width - 48
            spacing: 16

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: Math.max(card.implicitHeight, 96) + 32
                radius: 8
                color: Theme.cardBackground
                border.color: Theme.cardBorder

                RowLayout {
                    id: card

                    x: 16
                    width: parent.width - 32
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 16

                    Rectangle {
                        Layout.preferredWidth: 64
                        implicitWidth: 64
                        implicitHeight: 64
                        radius: 32
                        color: Theme.accent

                        Icon { anchors.centerIn: parent; glyph: "person"; size: 36; color: "white" }
                    }
                    ColumnLayout {
                        spacing: 6

                        Text {
                            objectName: "accountUid"
                            text: "UID: " + account.uid
                            font.pixelSize: Theme.bodyLargeSize
                            font.bold: true
                            color: Theme.textPrimary
                        }
                        RowLayout {
                            objectName: "accountRegisterType"
                            Layout.fillWidth: false
                            visible: account.registerType.length > 0
                            spacing: 6

                            Icon {
                                glyph: account.registerType === "wechat" ? "wechat" : "language"
                                size: 16
                                color: Theme.textSecondary
                            }
                            Text {
                                text: L10n.t("registerMethod") + ": "
                                      + L10n.t(account.registerType === "wechat" ? "wechat" : "google")
                                font.pixelSize: Theme.bodySize
                                color: Theme.textSecondary
                            }
                        }
                        RowLayout {
                            objectName: "accountRegisteredAt"
                            Layout.fillWidth: false
                            visible: account.registeredAt.length > 0
                            spacing: 6

                            Icon { glyph: "calendar"; size: 16; color: Theme.textSecondary }
                            Text {
                                text: L10n.t("registerTime") + ": " + account.registeredAt
                                font.pixelSize: Theme.bodySize
                                color: Theme.textSecondary
                            }
                        }
                    }
                    // Takes the room between the lines and the buttons, which stand at the right.
                    Item { Layout.fillWidth: true }
                    ColumnLayout {
                        spacing: 8

                        GradientFilledButton {
                            objectName: "accountLogout"
                            Layout.preferredWidth: 140
                            text: L10n.t("logout")
                            handler: () => page.confirmLogout()
                        }
                        GradientFilledButton {
                            objectName: "accountDelete"
                            Layout.preferredWidth: 140
                            text: L10n.t("deleteAccount")
                            danger: true
                            outlined: true
                            handler: () => page.confirmDeleteAccount()
                        }
                    }
                }
            }

            Text {
                Layout.topMargin: 8
                text: L10n.t("deviceManagement")
                font.pixelSize: Theme.subtitleSize
                font.bold: true
                color: Theme.textPrimary
            }

            Rectangle {
                objectName: "accountDevicesLoading"
                Layout.fillWidth: true
                visible: account.devices.length === 0
                implicitHeight: 64
                radius: 8
                color: Theme.cardBackground
                border.color: Theme.cardBorder

                onVisibleChanged: if (visible && page.visible) Qt.callLater(account.askForDevicesOnce)
                Component.onCompleted: if (visible && page.visible) Qt.callLater(account.askForDevicesOnce)

                RowLayout {
                    anchors.centerIn: parent
                    spacing: 10

                    ProgressRing { implicitWidth: 20; implicitHeight: 20 }
                    Text {
                        text: L10n.t("loadingDevices")
                        font.pixelSize: Theme.bodySize
                        color: Theme.textSecondary
                    }
                }
            }

            Repeater {
                model: account.devices

                Rectangle {
                    id: device

                    required property var modelData
                    required property int index

                    objectName: "accountDevice" + index
                    Accessible.role: Accessible.ListItem
                    Accessible.name: modelData.name
                    Layout.fillWidth: true
                    implicitHeight: 68
                    radius: 8
                    color: Theme.cardBackground
                    border.color: Theme.cardBorder

                    RowLayout {
                        x: 16
                        width: parent.width - 32
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12

                        Icon {
                            Layout.preferredWidth: 28
                            glyph: "computer"
                            size: 24
                            color: device.modelData.current ? Theme.accentText : Theme.textSecondary
                        }
                        ColumnLayout {
                            spacing: 4

                            RowLayout {
                                Layout.fillWidth: false
                                spacing: 8

                                Text {
                                    text: device.modelData.name
                                    textFormat: Text.PlainText
                                    font.pixelSize: Theme.bodyLargeSize
                                    color: Theme.textPrimary
                                }
                                Rectangle {
                                    objectName: "accountCurrentBadge" + device.index
                                    visible: device.modelData.current
                                    implicitWidth: badge.implicitWidth + 12
                                    implicitHeight: badge.implicitHeight + 4
                                    radius: 3
                                    color: Theme.accent

                                    Text {
                                        id: badge

                                        anchors.centerIn: parent
                                        text: L10n.t("currentDevice")
                                        font.pixelSize: Theme.captionSize
                                        color: "white"
                                    }
                                }
                            }
                            Text {
                                text: L10n.t("lastLogin") + ": " + device.modelData.lastLogin
                                font.pixelSize: Theme.captionSize
                                color: Theme.textSecondary
                            }
                        }
                        Item { Layout.fillWidth: true }
                        GradientFilledButton {
                            objectName: "accountRemoveDevice" + device.index
                            visible: !device.modelData.current
                            text: L10n.t("remove")
                            danger: true
                            outlined: true
                            handler: () => page.confirmRemoveDevice(device.modelData.id)
                        }
                    }
                }
            }

            CommonFooter {
                objectName: "accountFooter"
                Layout.fillWidth: true
                Layout.topMargin: 16
                title: L10n.t("accountTip")
                lines: AppTips.account
            }
        }
    }
}
