import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The offer of a new version: version and date, change log, then "dontRemind" (not for a
// forced update) and "upgradeNow"; while downloading a progress bar in place of the buttons.
// A click outside closes it, except for a forced update. It destroys itself when closed.
Popup {
    id: dialog

    property UpdateDialogState offer: UpdateDialogState {}

    signal dismissed()

    objectName: "updateDialog"
    anchors.centerIn: Overlay.overlay
    width: Math.min(368, (Overlay.overlay ? Overlay.overlay.width : 368) - 48)
    height: Math.min(implicitHeight, 756)
    modal: true
    dim: true
    focus: true
    padding: 20
    closePolicy: offer.forced ? Popup.NoAutoClose : Popup.CloseOnPressOutside
    onClosed: {
        offer.markClosed()
        destroy()
    }

    Connections {
        target: dialog.offer
        function onCloseRequested() { dialog.close() }
        function onDismissed() { dialog.dismissed() }
        // The verified installer runs: the program ends through the event loop, code 0.
        function onInstallerStarted() { Qt.quit() }
    }

    background: Rectangle {
        color: Theme.paneOverlayBackground
        border.color: Theme.divider
        border.width: 1
        radius: 8
    }

    contentItem: ColumnLayout {
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Icon {
                glyph: "update"
                size: 20
                color: Theme.accentText
            }
            Text {
                objectName: "updateDialogTitle"
                Layout.fillWidth: true
                text: dialog.offer.releaseDateText.length > 0
                      ? L10n.t("newVersionWithDate", {version: dialog.offer.latestVersion,
                                                       date: dialog.offer.releaseDateText})
                      : L10n.t("newVersionAvailable", {version: dialog.offer.latestVersion})
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
        }
        Text {
            Layout.topMargin: 12
            text: L10n.t("changelog")
            font.pixelSize: Theme.bodySize
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
        ScrollView {
            Layout.topMargin: 8
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(changelogText.implicitHeight, 200)
            clip: true

            Text {
                id: changelogText

                objectName: "updateDialogChangelog"
                width: dialog.availableWidth
                text: dialog.offer.changelog
                wrapMode: Text.Wrap
                font.pixelSize: Theme.bodySize
                color: Theme.bodyColor
            }
        }
        ProgressBar {
            objectName: "updateDialogProgress"
            visible: dialog.offer.downloading
            Layout.topMargin: 16
            Layout.fillWidth: true
            from: 0
            to: 1
            value: dialog.offer.progress
        }
        Text {
            objectName: "updateDialogProgressText"
            visible: dialog.offer.downloading
            Layout.topMargin: 8
            text: L10n.t("downloadingProgress", {percent: dialog.offer.percent})
            font.pixelSize: Theme.bodySize
            color: Theme.bodyColor
        }
        InfoBar {
            objectName: "updateDialogError"
            visible: dialog.offer.failed
            Layout.topMargin: 8
            Layout.fillWidth: true
            severity: "error"
            closable: false
            content: L10n.t("updateDownloadFailed")
        }
        RowLayout {
            visible: !dialog.offer.downloading
            Layout.fillWidth: true
            Layout.topMargin: 20
            spacing: 8

            Item { Layout.fillWidth: true }
            GradientFilledButton {
                objectName: "updateDialogDontRemind"
                visible: !dialog.offer.forced
                outlined: true
                text: L10n.t("dontRemind")
                handler: () => dialog.offer.dontRemind()
            }
            GradientFilledButton {
                objectName: "updateDialogUpgrade"
                text: L10n.t("upgradeNow")
                handler: () => dialog.offer.upgrade()
            }
        }
    }
}
