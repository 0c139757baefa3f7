import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// Step 2 of the rule wizard: the action chain as cards, the end of the chain, the cleanup of
// steps that never run and the undo offer after a deletion. The editing overlay of an action
// rises over the lower part of the step when it is open.
Item {
    id: root

    required property RuleActionStepState step

    Component.onCompleted: Qt.callLater(() => root.step.start())

    ScrollView {
        id: scroller
        objectName: "actionChainScroller"
        anchors.fill: parent
        anchors.margins: 16
        // The chain ends above the undo bar and the open editor, never beneath them.
        anchors.bottomMargin: 16 + (root.step.overlayOpen ? overlayLoader.height
                                    : undoBar.visible ? undoBar.height + undoBar.anchors.margins : 0)
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 10

            Text {
                text: L10n.t("actPipelineTitle")
                font.pixelSize: Theme.subtitleSize
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
            Text {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: L10n.t("actPipelineDesc")
                font.pixelSize: Theme.captionSize
                color: Theme.textSecondary
            }

            ColumnLayout {
                visible: root.step.entries.length === 0
                Layout.fillWidth: true
                Layout.topMargin: 24
                Icon { Layout.alignment: Qt.AlignHCenter; glyph: "bolt"; size: 40; color: Theme.textSecondary }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: L10n.t("actPipelineEmpty")
                    color: Theme.textSecondary
                    font.pixelSize: Theme.bodyLargeSize
                }
            }

            Repeater {
                model: root.step.entries

                ColumnLayout {
                    required property var modelData
                    required property int index
                    readonly property bool blocked: root.step.entries, root.step.isBlocked(index)
                    Layout.fillWidth: true
                    spacing: 6

                    Item {
                        id: card

                        // A skipped card is dimmed, all but its note (the one thing it has to say)
                        // and its delete mark (the one thing that still acts on it). Its icon and
                        // summary are inactive parts of it, as a disabled control's text is.
                        readonly property real dimming: blocked ? 0.6 : 1

                        objectName: "actionCard" + index
                        Layout.fillWidth: true
                        implicitHeight: cardRow.implicitHeight + 20
                        Accessible.role: Accessible.Button
                        Accessible.name: summaryText.text

                        Rectangle {
                            anchors.fill: parent
                            radius: 6
                            opacity: card.dimming
                            color: blocked ? Theme.subtleFill : Theme.cardBackground
                            border.color: Theme.cardBorder
                        }

                        TapHandler {
                            enabled: !blocked
                            onTapped: root.step.openEntry(index)
                        }

                        RowLayout {
                            id: cardRow
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            anchors.leftMargin: 12
                            anchors.rightMargin: 6
                            spacing: 10

                            Icon {
                                glyph: root.step.actionIcon(modelData)
                                size: 20
                                enabled: !blocked
                                opacity: card.dimming
                                color: blocked ? Theme.textDisabled : Theme.accentText
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                Text {
                                    id: summaryText
                                    objectName: "actionSummary" + index
                                    Layout.fillWidth: true
                                    enabled: !blocked
                                    opacity: card.dimming
                                    elide: Text.ElideRight
                                    text: L10n.language, root.step.summary(modelData)
                                    color: Theme.textPrimary
                                    font.pixelSize: Theme.bodySize
                                }
                                Text {
                                    objectName: "actionBlocked" + index
                                    visible: blocked
                                    Layout.fillWidth: true
                                    wrapMode: Text.Wrap
                                    text: L10n.t("actBlocked")
                                    color: Theme.warning
                                    font.pixelSize: Theme.captionSize
                                }
                            }
                            ToolButton {
                                objectName: "actionEdit" + index
                                visible: !blocked
                                Accessible.name: L10n.t("actEditTooltip")
                                ToolTip.visible: hovered
                                ToolTip.text: L10n.t("actEditTooltip")
                                contentItem: Icon { glyph: "edit"; color: Theme.textSecondary }
                                onClicked: root.step.openEntry(index)
                            }
                            ToolButton {
                                objectName: "actionDelete" + index
                                Accessible.name: L10n.t("actDeleteTooltip")
                                ToolTip.visible: hovered
                                ToolTip.text: L10n.t("actDeleteTooltip")
                                contentItem: Icon { glyph: "delete"; color: Theme.danger }
                                onClicked: root.step.deleteEntry(index)
                            }
                        }
                    }

                    RowLayout {
                        objectName: "flowEnd" + index
                        visible: index === root.step.terminalIndex
                        Layout.fillWidth: true
                        spacing: 8
                        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.danger }
                        Icon { glyph: "block"; color: Theme.danger }
                        Text {
                            text: L10n.t("actFlowEnd")
                            color: Theme.danger
                            font.pixelSize: Theme.bodySize
                            font.weight: Font.Bold
                        }
                        Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.danger }
                    }
                }
            }

            GradientFilledButton {
                objectName: "actionCleanup"
                visible: root.step.hasBlockedActions
                outlined: true
                text: L10n.t("actCleanup")
                handler: () => root.step.cleanup()
            }

            GradientFilledButton {
                objectName: "actionAdd"
                Layout.alignment: Qt.AlignHCenter
                outlined: true
                text: "+ " + L10n.t("actAddAction")
                Accessible.name: L10n.t("actAddAction")
                handler: () => root.step.openNewEntry()
            }
        }
    }

    InfoBar {
        id: undoBar
        objectName: "actionUndoBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        visible: false
        duration: 5000
        onClosed: root.step.dismissUndo()

        Button {
            objectName: "actionUndo"
            anchors.right: parent.right
            anchors.rightMargin: 48
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.t("undo")
            Accessible.name: text
            onClicked: {
                root.step.undoDeletion()
                undoBar.close()
            }
        }
    }

    Loader {
        id: overlayLoader
        objectName: "actionEditOverlayLoader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: parent.height * 0.65
        active: root.step.overlayOpen
        sourceComponent: ActionEditOverlay { step: root.step }
    }

    Connections {
        target: root.step
        function onEntryDeleted(name) {
            undoBar.show(L10n.t("actDeleted", {name: name}), "info")
        }
    }
}
