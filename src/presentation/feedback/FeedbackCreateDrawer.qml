import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The create drawer: a 460-wide panel at the right edge over a dimmed backdrop. Closing it any
// way discards what was typed and chosen.
Item {
    id: drawer

    property bool shown: false
    signal submitted

    function open() {
        shown = true
    }

    function close() {
        shown = false
    }

    visible: shown

    Loader {
        anchors.fill: parent
        active: drawer.shown
        sourceComponent: drawerContent
    }

    // Everything inside is made afresh each time the drawer opens.
    Component {
        id: drawerContent

        Item {
            id: content

            function submit() {
                newDraft.submitQml(title.text, details.text).then(sent => {
                    if (sent === true && drawer.shown) {
                        drawer.close()
                        drawer.submitted()
                    }
                })
            }

            FeedbackDraft { id: newDraft }

            Rectangle {
                objectName: "feedbackBackdrop"
                anchors.fill: parent
                color: "#66000000"

                MouseArea {
                    anchors.fill: parent
                    onClicked: drawer.close()
                }
            }

            Rectangle {
                objectName: "feedbackDrawer"
                anchors.right: parent.right
                width: 460
                height: parent.height
                color: Theme.base

                // Takes the presses the drawer's controls leave, so none reaches the backdrop.
                MouseArea { anchors.fill: parent }

                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 20
                    spacing: 12

                    RowLayout {
                        Layout.fillWidth: true

                        Text {
                            Layout.fillWidth: true
                            text: L10n.t("feedbackCreate")
                            font.pixelSize: Theme.subtitleSize
                            font.bold: true
                            color: Theme.textPrimary
                        }
                        ToolButton {
                            objectName: "feedbackDrawerClose"
                            Accessible.name: "close"
                            onClicked: drawer.close()
                            contentItem: Icon { glyph: "close"; size: 16; color: Theme.textSecondary }
                        }
                    }

                    Text {
                        text: L10n.t("feedbackTitleLabel")
                        font.pixelSize: Theme.bodySize
                        color: Theme.textPrimary
                    }
                    TextField {
                        id: title

                        objectName: "feedbackTitleField"
                        Accessible.name: L10n.t("feedbackTitleLabel")
                        Layout.fillWidth: true
                        placeholderText: L10n.t("feedbackTitlePlaceholder")
                        maximumLength: 100
                    }
                    Text {
                        text: L10n.t("feedbackContentLabel")
                        font.pixelSize: Theme.bodySize
                        color: Theme.textPrimary
                    }
                    ScrollView {
                        Layout.fillWidth: true
                        Layout.fillHeight: true

                        TextArea {
                            id: details

                            objectName: "feedbackContentField"
                            Accessible.name: L10n.t("feedbackContentLabel")
                            placeholderText: L10n.t("feedbackContentPlaceholder")
                            wrapMode: TextArea.Wrap
                            // The style cuts its hint at one line; here the hint wraps as the text does.
                            Component.onCompleted: {
                                for (let index = 0; index < children.length; ++index) {
                                    if (children[index].text === placeholderText)
                                        children[index].wrapMode = Text.Wrap
                                }
                            }
                        }
                    }
                    Text {
                        text: L10n.t("feedbackImagesLabel")
                        font.pixelSize: Theme.bodySize
                        color: Theme.textPrimary
                    }
                    AbstractButton {
                        objectName: "feedbackAddImagesLink"
                        visible: newDraft.images.length === 0
                        Accessible.role: Accessible.Link
                        Accessible.name: L10n.t("feedbackAddImages")
                        onClicked: imagePicker.pick()
                        contentItem: Text {
                            text: L10n.t("feedbackAddImages")
                            font.pixelSize: Theme.bodySize
                            color: Theme.accentText
                        }
                    }
                    Flow {
                        Layout.fillWidth: true
                        visible: newDraft.images.length > 0
                        spacing: 8

                        Repeater {
                            model: newDraft.images

                            Item {
                                required property string modelData
                                required property int index

                                width: 80
                                height: 80

                                Image {
                                    anchors.fill: parent
                                    source: "file://" + parent.modelData
                                    fillMode: Image.PreserveAspectCrop
                                    sourceSize: Qt.size(160, 160)
                                    asynchronous: true
                                }
                                ToolButton {
                                    objectName: "feedbackRemoveImage" + parent.index
                                    Accessible.name: "remove"
                                    anchors.top: parent.top
                                    anchors.right: parent.right
                                    width: 20
                                    height: 20
                                    padding: 0
                                    onClicked: newDraft.removeImage(parent.index)
                                    background: Rectangle { radius: 10; color: "#99000000" }
                                    contentItem: Icon { glyph: "close"; size: 12; color: "white" }
                                }
                            }
                        }
                        AbstractButton {
                            objectName: "feedbackAddImageTile"
                            Accessible.name: L10n.t("feedbackAddImages")
                            visible: newDraft.canAddImages
                            width: 80
                            height: 80
                            onClicked: imagePicker.pick()
                            background: Rectangle {
                                radius: 4
                                color: Theme.subtleFill
                                border.color: Theme.divider
                            }
                            contentItem: Icon { glyph: "add"; size: 28; color: Theme.textSecondary }
                        }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: 8
                        spacing: 12

                        Item { Layout.fillWidth: true }
                        GradientFilledButton {
                            objectName: "feedbackCancel"
                            outlined: true
                            text: L10n.t("cancel")
                            handler: () => drawer.close()
                        }
                        GradientFilledButton {
                            objectName: "feedbackSubmit"
                            text: newDraft.submitting ? "" : L10n.t("submit")
                            handler: newDraft.submitting ? null : () => content.submit()

                            ProgressRing {
                                anchors.centerIn: parent
                                width: 16
                                height: 16
                                visible: newDraft.submitting
                            }
                        }
                    }
                }
            }

            PathPicker {
                id: imagePicker

                objectName: "feedbackImagePicker"
                title: L10n.t("feedbackAddImages")
                mode: "openFiles"
                nameFilters: ["Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp)"]
                onPicked: paths => newDraft.addImages(paths)
            }
        }
    }
}
