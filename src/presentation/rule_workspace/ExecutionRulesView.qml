import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// Tab 0: the automatic rules, enabled ones reorderable by the handle in the "#" cell, disabled
// ones below a separator; run now, push, edit, copy, delete and the enable switch per row.
Item {
    id: view

    property alias ruleViewModel: rulesState.ruleViewModel
    property alias userViewModel: rulesState.userViewModel
    readonly property alias listState: rulesState
    readonly property real rowHeight: 44
    // The "#" and controls columns have fixed widths; name and description share the rest 3 to 7.
    // The header and the rows alike lie 12 in from each side with their four cells 8 apart.
    readonly property real sharedWidth: Math.max(0, width - 2 * 12 - 48 - 240 - 3 * 8)
    readonly property real nameWidth: sharedWidth * 0.3
    readonly property real descriptionWidth: sharedWidth * 0.7

    ExecutionRulesViewState {
        id: rulesState
        language: L10n.language
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.preferredHeight: 36
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            spacing: 8

            Text { Layout.preferredWidth: 48; text: "#"; color: Theme.textSecondary; font.pixelSize: Theme.captionSize }
            Text {
                objectName: "ruleNameHeader"
                Layout.preferredWidth: view.nameWidth
                text: L10n.t("ruleNameCol"); color: Theme.textSecondary; font.pixelSize: Theme.captionSize
            }
            Text {
                objectName: "ruleDescriptionHeader"
                Layout.preferredWidth: view.descriptionWidth
                text: L10n.t("descriptionCol"); color: Theme.textSecondary; font.pixelSize: Theme.captionSize
            }
            Text {
                Layout.preferredWidth: 240
                text: L10n.t("operationCol"); color: Theme.textSecondary; font.pixelSize: Theme.captionSize
            }
        }
        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.divider }

        ProgressRing {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 24
            visible: rulesState.isLoading
            implicitWidth: 32
            implicitHeight: 32
        }

        ColumnLayout {
            objectName: "rulesEmptyState"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 48
            visible: !rulesState.isLoading && rulesState.isEmpty
            spacing: 8

            Icon { Layout.alignment: Qt.AlignHCenter; glyph: "inbox"; size: 48; color: Theme.textSecondary }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: L10n.t("noRulesConfigured"); font.pixelSize: Theme.bodyLargeSize; color: Theme.textPrimary
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: L10n.t("startAutomation"); font.pixelSize: Theme.captionSize; color: Theme.textSecondary
            }
        }

        ListView {
            id: list

            objectName: "rulesList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !rulesState.isLoading && !rulesState.isEmpty
            clip: true
            model: rulesState
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            delegate: Item {
                id: row

                required property int index
                required property string uuid
                required property string name
                required property string description
                required property bool isEnabled
                required property int position
                required property bool statusValid
                required property string statusGlyph
                required property string statusTip
                required property string summary
                required property bool isPushing
                readonly property bool firstDisabled: !isEnabled && index === rulesState.enabledCount
                                                      && rulesState.enabledCount > 0

                Accessible.role: Accessible.Row
                Accessible.name: row.name
                Accessible.description: row.description

                width: ListView.view.width
                height: view.rowHeight + (firstDisabled ? 32 : 0)
                z: handleDrag.active ? 2 : 1

                Item {
                    id: separator
                    objectName: "disabledRulesSeparator"
                    visible: row.firstDisabled
                    width: parent.width
                    height: visible ? 32 : 0

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 8
                        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.divider }
                        Text {
                            text: L10n.t("disabledRules") + " (" + rulesState.disabledCount + ")"
                            font.pixelSize: Theme.captionSize
                            color: Theme.textSecondary
                        }
                        Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.divider }
                    }
                }

                Rectangle {
                    id: card

                    y: separator.height
                    width: parent.width
                    height: view.rowHeight
                    color: row.isEnabled ? (handleDrag.active ? Theme.cardBackground : "transparent") : Theme.subtleFill
                    border.color: handleDrag.active ? Theme.accentText : "transparent"
                    radius: 4
                    transform: Translate { y: handleDrag.active ? handleDrag.translation.y : 0 }

                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 12
                        anchors.rightMargin: 12
                        spacing: 8

                        Item {
                            Layout.preferredWidth: 48
                            Layout.fillHeight: true

                            Row {
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 4
                                visible: row.isEnabled

                                Icon {
                                    objectName: "ruleDragHandle"
                                    glyph: "dragHandle"
                                    size: 16
                                    color: Theme.textSecondary
                                    Accessible.ignored: false
                                    Accessible.role: Accessible.Grip
                                    Accessible.name: L10n.t("dragToSort")
                                    ToolTip.text: L10n.t("dragToSort")
                                    ToolTip.visible: handleHover.hovered
                                    HoverHandler { id: handleHover; cursorShape: Qt.OpenHandCursor }
                                    DragHandler {
                                        id: handleDrag
                                        target: null
                                        xAxis.enabled: false
                                        onActiveChanged: {
                                            if (!active)
                                                row.drop(translation.y)
                                        }
                                    }
                                }
                                Text {
                                    text: row.position
                                    font.pixelSize: Theme.bodySize
                                    color: Theme.textSecondary
                                }
                            }
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: !row.isEnabled
                                glyph: "pause"
                                size: 16
                                color: Theme.textSecondary
                            }
                        }

                        WorkspaceHoverCell {
                            Layout.preferredWidth: view.nameWidth
                            Layout.fillHeight: true
                            objectName: "ruleNameCell"
                            glyph: row.statusGlyph
                            glyphColor: row.statusValid ? Theme.accentText : Theme.warning
                            glyphTip: row.statusTip
                            text: row.name
                            tip: row.summary
                            onEditChosen: rulesState.editRule(row.uuid, 3)
                        }
                        WorkspaceHoverCell {
                            Layout.preferredWidth: view.descriptionWidth
                            Layout.fillHeight: true
                            objectName: "ruleDescriptionCell"
                            text: row.description.length > 0 ? row.description : L10n.t("noDesc")
                            textColor: Theme.textSecondary
                            onEditChosen: rulesState.editRule(row.uuid, 3)
                        }
                        RowLayout {
                            Layout.preferredWidth: 240
                            spacing: 2

                            WorkspaceIconButton {
                                objectName: "ruleRunNow"
                                glyph: "play"; glyphColor: Theme.success; tip: L10n.t("executeNow")
                                enabled: !rulesState.isRunning
                                onClicked: rulesState.executeRule(row.uuid)
                            }
                            WorkspaceIconButton {
                                objectName: "rulePush"
                                glyph: "cloudUpload"; tip: L10n.t("pushToCloud")
                                busy: row.isPushing
                                enabled: rulesState.pushingUuid.length === 0
                                onClicked: rulesState.pushRule(row.uuid)
                            }
                            WorkspaceIconButton {
                                objectName: "ruleEdit"
                                glyph: "edit"; tip: L10n.t("editRule")
                                onClicked: rulesState.editRule(row.uuid, 0)
                            }
                            WorkspaceIconButton {
                                objectName: "ruleCopy"
                                glyph: "copy"; tip: L10n.t("copyRule")
                                onClicked: rulesState.copyRule(row.uuid)
                            }
                            WorkspaceIconButton {
                                objectName: "ruleDelete"
                                glyph: "delete"; glyphColor: Theme.danger; tip: L10n.t("deleteRule")
                                onClicked: rulesState.deleteRule(row.uuid)
                            }
                            Item { Layout.fillWidth: true }
                            Switch {
                                objectName: "ruleSwitch"
                                Accessible.name: row.isEnabled ? L10n.t("disableRule") : L10n.t("enableRuleNow")
                                ToolTip.text: Accessible.name
                                ToolTip.visible: hovered
                                checkable: false
                                checked: row.isEnabled
                                onClicked: rulesState.toggleRule(row.uuid)
                            }
                        }
                    }
                }

                // The gap the dragged row lands in, counted before it is taken out.
                function drop(dy) {
                    const center = (row.position - 0.5) + dy / view.rowHeight
                    const gap = Math.max(0, Math.min(rulesState.enabledCount, Math.round(center)))
                    rulesState.moveEnabledRule(row.position - 1, gap)
                }
            }
        }
        // Keeps the header and the empty state at the top while the list is hidden.
        Item {
            Layout.fillHeight: true
            visible: !list.visible
        }
    }
}
