import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The temporary storage page: the configuration view while no task runs, the active-task view
// while one does, with a 300 ms cross-fade between them, and the footer. The rules live in
// TempStoragePageModel.
Item {
    id: page

    objectName: "tempStoragePage"

    readonly property alias pageModel: pageModel
    property bool alive: true
    property var endDialogState: null

    function showStartFailure(key) {
        startBar.title = L10n.t("tempStorageStartFailed")
        startBar.show(L10n.t(key), "error")
    }

    function start() {
        pageModel.start(L10n.t("tempStorage")).then(refusal => {
            if (page.alive && refusal.length > 0)
                page.showStartFailure(refusal)
        })
    }

    function endStateFor(ticked) {
        return ticked ? {confirmText: L10n.t("endAndMoveToRecycleBin"), confirmStyle: "danger"}
                      : {confirmText: L10n.t("endTask"), confirmStyle: "normal"}
    }

    function askToEnd() {
        if (!page.visible)
            return
        endCount = pageModel.storageFileCount()
        const initial = endStateFor(pageModel.deleteFolder)
        ConfirmDialog.showStateful(page, {
            title: L10n.t("endTask"),
            titleIcon: "warning",
            // Bound, so that the open dialog's glyph follows a switch of the theme.
            titleIconColor: Qt.binding(() => (Theme.dark, pageModel.warningColor)),
            cancelText: L10n.t("cancel"),
            confirmText: initial.confirmText,
            content: (redraw, setState) => {
                page.endDialogState = setState
                return endDialogContent
            }
        }).then(answer => {
            if (answer !== "confirm" || !page.alive)
                return
            pageModel.endTask(L10n.t("tempStorage")).then(failure => {
                if (page.alive && failure.length > 0) {
                    startBar.title = ""
                    startBar.show(L10n.t(failure), "error")
                }
            })
        })
        if (pageModel.deleteFolder)
            page.endDialogState(initial)
    }

    property int endCount: 0

    Component.onDestruction: alive = false

    PageVisit {
        onStarted: pageModel.startVisit()
    }

    TempStoragePageModel {
        id: pageModel

        ruleViewModel: Root.ruleViewModel
        userViewModel: Root.userViewModel
    }

    PathPicker {
        id: folderPicker

        objectName: "tempFolderPicker"
        title: L10n.t("selectWatchFolder")
        mode: "folder"
        onPicked: paths => pageModel.addFolder(paths[0])
    }

    Flickable {
        anchors.fill: parent
        contentHeight: body.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: body

            x: 24
            y: 24
            width: parent.width - 48
            spacing: 16

            InfoBar {
                id: startBar

                objectName: "tempStartBar"
                Layout.fillWidth: true
                visible: false
            }

            Item {
                Layout.fillWidth: true
                implicitHeight: pageModel.showsActive ? activeView.implicitHeight : configView.implicitHeight

                TempStorageConfigView {
                    id: configView

                    objectName: "tempConfigView"
                    width: parent.width
                    model: pageModel
                    visible: opacity > 0
                    opacity: pageModel.showsActive ? 0 : 1
                    Behavior on opacity { NumberAnimation { duration: 300 } }
                    onAddFolderRequested: folderPicker.pick()
                    onStartRequested: page.start()
                    onRecordRequested: hotkeyDialog.record()
                }
                TempStorageActiveView {
                    id: activeView

                    objectName: "tempActiveView"
                    width: parent.width
                    model: pageModel
                    visible: opacity > 0
                    opacity: pageModel.showsActive ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 300 } }
                    onEndRequested: page.askToEnd()
                }
            }

            CommonFooter {
                objectName: "tempStorageFooter"
                Layout.fillWidth: true
                title: L10n.t("aboutTempStorage")
                lines: [L10n.t("tempStorageDesc1"), L10n.t("tempStorageDesc2")]
            }
        }
    }

    TempStorageHotkeyDialog {
        id: hotkeyDialog

        model: pageModel
    }

    Component {
        id: endDialogContent

        Column {
            spacing: 10

            Text {
                objectName: "tempEndCount"
                text: L10n.t("endStorageFileCount", {count: page.endCount})
                font.pixelSize: Theme.bodySize
                color: Theme.bodyColor
            }
            CheckBox {
                objectName: "tempEndDeleteBox"
                checked: pageModel.deleteFolder
                text: L10n.t("moveToRecycleBinLabel")
                Accessible.name: text
                onToggled: {
                    pageModel.deleteFolder = checked
                    page.endDialogState(page.endStateFor(checked))
                }
            }
            Text {
                leftPadding: 32
                text: L10n.t("moveToRecycleBinHint")
                wrapMode: Text.Wrap
                width: 340
                font.pixelSize: Theme.captionSize
                color: Theme.textSecondary
            }
        }
    }
}
