import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// One report's thread with the staff, and the bar to write a follow-up message.
Rectangle {
    id: detailPage

    property alias reportId: detail.reportId
    property bool loadOnStart: true
    readonly property FeedbackDetailModel model: detail
    signal closed

    function sendReply() {
        const text = replyField.text
        replyField.text = ""
        detail.replyQml(text)
    }

    objectName: "feedbackDetailPage"
    color: Theme.base

    FeedbackDetailModel { id: detail }

    Component.onCompleted: {
        if (loadOnStart)
            detail.reload()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        RowLayout {
            Layout.fillWidth: true

            Text {
                objectName: "feedbackDetailTitle"
                Layout.fillWidth: true
                text: detail.found ? detail.title : L10n.t("feedbackDetail")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.subtitleSize
                font.bold: true
                color: Theme.textPrimary
            }
            ToolButton {
                objectName: "feedbackDetailClose"
                Accessible.name: "close"
                onClicked: detailPage.closed()
                contentItem: Icon { glyph: "close"; size: 16; color: Theme.textSecondary }
            }
        }

        ProgressRing {
            Layout.alignment: Qt.AlignHCenter
            visible: detail.isLoading
        }

        Text {
            objectName: "feedbackNotFound"
            Layout.alignment: Qt.AlignHCenter
            visible: !detail.isLoading && !detail.found
            text: L10n.t("feedbackNotFound")
            font.pixelSize: Theme.bodySize
            color: Theme.textSecondary
        }

        ListView {
            objectName: "feedbackThread"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !detail.isLoading && detail.found
            clip: true
            spacing: 10
            model: detail.entries
            ScrollBar.vertical: ScrollBar {}

            delegate: Rectangle {
                id: entry

                required property var modelData
                required property int index

                width: ListView.view.width
                implicitHeight: entryRow.implicitHeight + 24
                radius: 6
                color: modelData.admin ? Qt.rgba(0.18, 0.5, 0.93, 0.08) : "transparent"

                RowLayout {
                    id: entryRow

                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 12

                    Rectangle {
                        Layout.alignment: Qt.AlignTop
                        implicitWidth: 32
                        implicitHeight: 32
                        radius: 16
                        // The person's grey is deep enough for the white glyph on it to read (3:1).
                        color: entry.modelData.admin ? "#2F80ED" : "#757575"

                        Icon {
                            anchors.centerIn: parent
                            glyph: entry.modelData.admin ? "staff" : "person"
                            size: 18
                            color: "white"
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4

                        RowLayout {
                            spacing: 8

                            Text {
                                objectName: "feedbackAuthor" + entry.index
                                text: entry.modelData.admin ? L10n.t("feedbackAdmin") : L10n.t("feedbackYou")
                                font.pixelSize: Theme.bodySize
                                font.bold: true
                                color: Theme.textPrimary
                            }
                            Text {
                                text: entry.modelData.time
                                font.pixelSize: Theme.captionSize
                                color: Theme.textSecondary
                            }
                        }
                        TextEdit {
                            objectName: "feedbackEntryText" + entry.index
                            Layout.fillWidth: true
                            text: entry.modelData.content
                            textFormat: TextEdit.PlainText
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            font.pixelSize: Theme.bodySize
                            color: Theme.textPrimary
                        }
                        Repeater {
                            model: entry.modelData.images

                            Text {
                                required property string modelData

                                Layout.fillWidth: true
                                text: modelData
                                textFormat: Text.PlainText
                                elide: Text.ElideMiddle
                                font.pixelSize: Theme.captionSize
                                color: Theme.accentText
                            }
                        }
                    }
                }
            }
        }

        RowLayout {
            objectName: "feedbackReplyBar"
            Layout.fillWidth: true
            visible: !detail.isLoading && detail.found && !detail.closed
            spacing: 8

            TextField {
                id: replyField

                objectName: "feedbackReplyField"
                Accessible.name: L10n.t("feedbackReplyPlaceholder")
                Layout.fillWidth: true
                placeholderText: L10n.t("feedbackReplyPlaceholder")
                onAccepted: detailPage.sendReply()
            }
            GradientFilledButton {
                objectName: "feedbackSend"
                text: L10n.t("send")
                handler: () => detailPage.sendReply()
            }
        }
    }
}
