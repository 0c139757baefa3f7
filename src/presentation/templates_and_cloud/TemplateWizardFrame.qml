import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// What the condition and action template wizards share: the barrier, the right-hand panel with
// its resize handle, the header, the name and description row, the editor (a Component filling
// the remaining height) and the bottom bar, which is left out while the editor's overlay is open.
Item {
    id: frame

    required property TemplateWizardDrawerState wizard
    property string titleKey: ""
    property string nameHintKey: ""
    // The left-hand text of the bottom bar ("" for none).
    property string footerText: ""
    property Component editor: null

    signal closed

    Component.onCompleted: wizard.layoutWidth(width)
    onWidthChanged: wizard.layoutWidth(width)

    Rectangle {
        objectName: "templateWizardBarrier"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.3)
        Accessible.role: Accessible.Button
        Accessible.name: L10n.t("abandon")

        MouseArea {
            anchors.fill: parent
            onClicked: frame.closed()
        }
    }

    Rectangle {
        id: panel
        objectName: "templateWizardPanel"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: Math.min(frame.wizard.drawerWidth, frame.width)
        color: Theme.base

        MouseArea {
            // Taps on the panel never reach the barrier.
            anchors.fill: parent
        }

        Item {
            objectName: "templateWizardHandle"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 8
            z: 2
            Accessible.role: Accessible.Separator
            Accessible.name: "resize"

            Rectangle {
                anchors.centerIn: parent
                width: 3
                height: 32
                radius: 2
                color: Theme.divider
            }

            MouseArea {
                property real pressX: 0
                anchors.fill: parent
                cursorShape: Qt.SplitHCursor
                onPressed: mouse => pressX = mouse.x
                onPositionChanged: mouse => frame.wizard.dragHandle(mouse.x - pressX, frame.width)
            }
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 8

                Icon { glyph: "edit"; size: 20; color: Theme.accentText }
                Text {
                    objectName: "templateWizardTitle"
                    Layout.fillWidth: true
                    text: L10n.t(frame.titleKey)
                    elide: Text.ElideRight
                    font.pixelSize: Theme.subtitleSize
                    font.weight: Font.DemiBold
                    color: Theme.textPrimary
                }
                ToolButton {
                    objectName: "templateWizardClose"
                    Accessible.name: L10n.t("abandon")
                    contentItem: Icon { glyph: "close" }
                    onClicked: frame.closed()
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.bottomMargin: 12
                spacing: 16

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 4
                    spacing: 4
                    Text { text: L10n.t("tplName"); font.pixelSize: Theme.captionSize; color: Theme.textSecondary }
                    TextField {
                        objectName: "templateNameField"
                        Layout.fillWidth: true
                        Accessible.name: L10n.t("tplName")
                        placeholderText: L10n.t(frame.nameHintKey)
                        text: frame.wizard.nameText
                        onTextEdited: frame.wizard.nameText = text
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.preferredWidth: 6
                    spacing: 4
                    Text { text: L10n.t("tplDetail"); font.pixelSize: Theme.captionSize; color: Theme.textSecondary }
                    TextField {
                        objectName: "templateDescriptionField"
                        Layout.fillWidth: true
                        Accessible.name: L10n.t("tplDetail")
                        placeholderText: L10n.t("tplDetailHint")
                        text: frame.wizard.descriptionText
                        onTextEdited: frame.wizard.descriptionText = text
                    }
                }
            }

            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }

            Loader {
                objectName: "templateWizardEditor"
                Layout.fillWidth: true
                Layout.fillHeight: true
                sourceComponent: frame.editor
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Theme.divider
                visible: frame.wizard.bottomBarVisible
            }

            Item {
                objectName: "templateWizardBottomBar"
                Layout.fillWidth: true
                implicitHeight: 64
                visible: frame.wizard.bottomBarVisible

                Text {
                    objectName: "templateWizardCount"
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    visible: frame.footerText.length > 0
                    text: frame.footerText
                    font.pixelSize: Theme.bodySize
                    color: Theme.textSecondary
                }
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12

                    Button {
                        objectName: "templateWizardDiscard"
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.t("abandon")
                        flat: true
                        Accessible.name: text
                        onClicked: frame.closed()
                    }
                    GradientFilledButton {
                        objectName: "templateWizardSave"
                        text: L10n.t("saveTemplate")
                        Accessible.name: text
                        handler: frame.wizard.canSave ? () => frame.wizard.save() : null
                        ToolTip.visible: frame.wizard.saveTooltipKey.length > 0 && saveHover.hovered
                        ToolTip.text: frame.wizard.saveTooltipKey.length > 0 ? L10n.t(frame.wizard.saveTooltipKey) : ""

                        HoverHandler { id: saveHover }
                    }
                }
            }
        }
    }
}
