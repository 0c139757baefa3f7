import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// Shows the dialogs and notices of the workspace lists given in `states`: each dialog request
// as a confirmation box (one button when it has no cancel text), a modal progress box for
// "modal" requests, each notice as an info bar. The notices stand noticeTop from the top, above
// every drawer; the page keeps noticesHeight free for them there.
Item {
    id: host

    property var states: []
    property real noticeTop: 8
    readonly property real noticesHeight: noticeStack.height
    // The action button of a notice: the page opens the rule wizard (uuid, step).
    signal noticeActionChosen(string uuid, int step)

    property var shownRequest: ({})
    property var progressBoxes: ({})

    function openDialog(state, id, request) {
        if (request.modal) {
            const box = progressComponent.createObject(Overlay.overlay, {title: request.title})
            progressBoxes[id] = box
            box.open()
            return
        }
        shownRequest = request
        const single = (request.cancelText || "").length === 0
        const options = {
            title: request.title,
            titleIcon: request.titleGlyph || "",
            content: body,
            confirmText: request.confirmText,
            cancelText: single ? undefined : request.cancelText,
            confirmStyle: request.style === "danger" ? "danger" : "normal",
            maxWidth: request.maxWidth || 420
        }
        const shown = single ? ConfirmDialog.inform(host, options) : ConfirmDialog.show(host, options)
        shown.then(result => state.answerDialog(id, result))
    }

    function closeDialog(id) {
        const box = progressBoxes[id]
        if (box) {
            box.close()
            box.destroy()
            delete progressBoxes[id]
        }
    }

    // findings (optional): lines listed under the content, each behind a warning sign.
    // A notice with a key takes the place of the one shown under that key (a finished upload
    // replaces its "Uploading..." notice).
    function showNotice(severity, title, content, action, findings, key) {
        const replaced = key ? [...Array(notices.count).keys()].find(index => notices.get(index).key === key) : undefined
        if (replaced !== undefined)
            notices.remove(replaced)
        notices.append({severity: severity, title: title, content: content, findings: (findings || []).join("\n"),
                        actionUuid: action.uuid || "", actionStep: action.step === undefined ? -1 : action.step,
                        key: key || ""})
    }

    Instantiator {
        model: host.states

        Connections {
            required property var modelData
            target: modelData
            function onDialogRequested(id, request) { host.openDialog(modelData, id, request) }
            function onDialogClosed(id) { host.closeDialog(id) }
            function onNotice(severity, title, content, action) { host.showNotice(severity, title, content, action) }
        }
    }

    Component {
        id: body

        WorkspaceDialogBody {
            Component.onCompleted: request = host.shownRequest
        }
    }

    Component {
        id: progressComponent

        Popup {
            property string title

            objectName: "workspaceProgress"
            anchors.centerIn: Overlay.overlay
            width: Math.min(400, (Overlay.overlay ? Overlay.overlay.width : 400) - 48)
            modal: true
            dim: true
            closePolicy: Popup.NoAutoClose
            padding: 24
            background: Rectangle {
                color: Theme.paneOverlayBackground
                border.color: Theme.divider
                radius: 8
            }
            contentItem: ColumnLayout {
                spacing: 16
                Text {
                    text: title
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    color: Theme.textPrimary
                }
                ProgressRing {
                    Layout.alignment: Qt.AlignHCenter
                    implicitWidth: 32
                    implicitHeight: 32
                }
            }
        }
    }

    ListModel { id: notices }

    Column {
        id: noticeStack

        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: host.noticeTop
        width: Math.min(560, parent.width - 32)
        spacing: 6
        z: 10

        Repeater {
            model: notices

            RowLayout {
                id: noticeRow
                required property int index
                required property string severity
                required property string title
                required property string content
                required property string findings
                required property string actionUuid
                required property int actionStep
                width: parent.width
                spacing: 4

                // The bars' tints are translucent: an opaque ground keeps them readable over rows.
                // The tinted frame holds the bar and the findings beneath it as one notice.
                Rectangle {
                    objectName: "workspaceNoticeFrame"
                    Layout.fillWidth: true
                    implicitHeight: noticeColumn.implicitHeight
                    color: Theme.base
                    radius: 4

                    Rectangle {
                        anchors.fill: parent
                        color: Theme.severityBackgrounds[noticeRow.severity]
                        border.color: Theme.divider
                        radius: 4
                    }

                    ColumnLayout {
                        id: noticeColumn
                        anchors.left: parent.left
                        anchors.right: parent.right
                        spacing: 0

                        InfoBar {
                            id: noticeBar
                            objectName: "workspaceNotice"
                            Layout.fillWidth: true
                            color: "transparent"
                            border.width: 0
                            severity: noticeRow.severity
                            title: noticeRow.title
                            content: noticeRow.content
                            duration: noticeRow.actionUuid.length > 0 ? 0 : 5000
                            Component.onCompleted: show(noticeRow.content, noticeRow.severity)
                            onClosed: notices.remove(noticeRow.index)
                        }
                        WorkspaceNoticeFindings {
                            objectName: "workspaceNoticeFindings"
                            visible: findings.length > 0
                            Layout.fillWidth: true
                            // In line with the bar's texts, after its severity sign.
                            Layout.leftMargin: 40
                            Layout.rightMargin: 12
                            Layout.bottomMargin: 12
                            findings: noticeRow.findings.length > 0 ? noticeRow.findings.split("\n") : []
                        }
                    }
                }
                ToolButton {
                    objectName: "workspaceNoticeEdit"
                    visible: noticeRow.actionUuid.length > 0
                    Accessible.name: L10n.t("editRule")
                    contentItem: Icon { glyph: "edit"; size: 16; color: Theme.accentText }
                    onClicked: {
                        host.noticeActionChosen(noticeRow.actionUuid, noticeRow.actionStep)
                        notices.remove(noticeRow.index)
                    }
                }
            }
        }
    }
}
