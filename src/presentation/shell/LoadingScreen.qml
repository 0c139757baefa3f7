import QtQuick
import Quillmarsh

// Shown while the user view model is busy: a ring and a fixed text, the same in both languages.
// A secure store call that takes long adds a line: the keyring may be waiting for its password.
// The start, while another program holds the database, shows it with a line saying so.
Rectangle {
    // Set while the start waits for the database's lock.
    property bool waitingForStore: false

    objectName: "loadingScreen"
    color: Theme.pageBackground

    KeyringWaitNotice {
        id: keyringWait
    }

    Column {
        anchors.centerIn: parent
        spacing: 16

        ProgressRing {
            anchors.horizontalCenter: parent.horizontalCenter
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "正在初始化..."
            color: Theme.bodyColor
            font.pixelSize: Theme.bodySize
        }

        Text {
            objectName: "keyringWaitLine"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: keyringWait.shown
            text: L10n.t("keyringMayAskPassword")
            color: Theme.textSecondary
            font.pixelSize: Theme.bodySize
        }

        Text {
            objectName: "storeBusyLine"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: waitingForStore
            text: L10n.t("storeBusyWaiting")
            color: Theme.textSecondary
            font.pixelSize: Theme.bodySize
        }
    }
}
