import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The shell's bottom bar: the version label (with a dot, a tooltip and the update dialog while
// a newer version was skipped), then share, help and the home page.
Rectangle {
    id: bar

    // Where the share confirmation shows.
    property var infoBar: null
    readonly property StatusBarState status: StatusBarState {}

    implicitHeight: 40
    color: Theme.surface

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 0.5
        color: Theme.divider
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 4

        Text {
            id: versionLabel

            objectName: "statusVersion"
            text: L10n.t("version", {version: bar.status.version})
            color: Theme.captionColor
            font.pixelSize: 12
            Accessible.role: Accessible.Button
            Accessible.name: text

            Rectangle {
                objectName: "statusVersionDot"
                visible: bar.status.hasSkippedUpdate
                width: 8
                height: 8
                radius: 4
                color: Theme.badge
                x: parent.width - 4
                y: -4
            }

            MouseArea {
                objectName: "statusVersionArea"
                anchors.fill: parent
                enabled: bar.status.hasSkippedUpdate
                hoverEnabled: true
                cursorShape: bar.status.canOpenUpdate ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: {
                    if (bar.status.canOpenUpdate)
                        updateDialog.createObject(bar.Window.window.contentItem).open()
                }
                ToolTip.visible: containsMouse
                ToolTip.text: L10n.t("newVersionAvailable", {version: bar.status.latestVersion})
            }
        }

        Item { Layout.fillWidth: true }

        StatusGlyphButton {
            objectName: "statusShare"
            glyph: "share"
            tip: L10n.t("share")
            onClicked: {
                Clipboard.setText(L10n.t("shareText", {siteUrl: bar.status.siteAddress}))
                if (bar.infoBar)
                    bar.infoBar.show(L10n.t("shareCopied"), "success")
            }
        }
        StatusGlyphButton {
            objectName: "statusHelp"
            glyph: "help"
            tip: L10n.t("helpGuide")
            onClicked: bar.status.openHelp()
        }
        StatusGlyphButton {
            objectName: "statusHome"
            glyph: "home"
            tip: L10n.t("officialSite")
            onClicked: bar.status.openHomePage()
        }
    }

    Component {
        id: updateDialog

        UpdateDialog {}
    }

    component StatusGlyphButton: Item {
        id: button

        property string glyph
        property string tip
        signal clicked()

        implicitWidth: 28
        implicitHeight: 28
        Accessible.role: Accessible.Button
        Accessible.name: tip

        Icon {
            anchors.centerIn: parent
            glyph: button.glyph
            size: 14
            color: area.containsMouse ? Theme.accentText : Theme.captionColor
        }

        MouseArea {
            id: area

            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: button.clicked()
            ToolTip.visible: containsMouse
            ToolTip.text: button.tip
        }
    }
}
