import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// One list of the condition tree as a block: the logic bar with its badge, the rows (a group as
// a nested block), the add links, and for a group its delete button.
Rectangle {
    id: block

    required property RuleConditionStepState step
    required property var path
    readonly property int depth: path.length
    readonly property string logic: step.nodes, step.rootLogic, step.logicAt(path)
    readonly property var items: step.nodes, step.itemsAt(path)
    readonly property color logicColor: logic === "OR" ? Theme.warning : Theme.accentText
    readonly property color accentText: Theme.accentText


    implicitHeight: column.implicitHeight + 16
    radius: 6
    color: Qt.rgba(logicColor.r, logicColor.g, logicColor.b, 0.06)

    Rectangle {
        id: bar
        anchors.left: parent.left
        // Room for the badge centred on the bar, however wide its word.
        anchors.leftMargin: Math.max(13, badge.width / 2 + 0.5)
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 3
        color: block.logicColor
    }

    Rectangle {
        id: badge
        objectName: "logicBadge_" + block.path.join("_")
        anchors.horizontalCenter: bar.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 8
        // "AND" in English is wider than the round badge.
        width: Math.max(26, badgeText.implicitWidth + 8)
        height: 26
        radius: 13
        color: block.logicColor
        z: 1
        Accessible.role: Accessible.Button
        Accessible.name: L10n.t("toggleAndOr")
        ToolTip.visible: badgeArea.containsMouse
        ToolTip.text: L10n.t("toggleAndOr")

        Text {
            id: badgeText
            objectName: "logicWord"
            anchors.centerIn: parent
            text: L10n.t(block.logic === "AND" ? "logicAnd" : "logicOr")
            color: Theme.textOnFill
            font.pixelSize: Theme.captionSize
            font.weight: Font.Bold
        }

        MouseArea {
            id: badgeArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: block.step.toggleLogic(block.path)
        }
    }

    // In the corner, above the first row and right of its ×: a click meant for a row must not
    // take the whole group.
    ToolButton {
        objectName: "groupDelete_" + block.path.join("_")
        visible: block.depth > 0
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 2
        implicitWidth: 24
        implicitHeight: 24
        padding: 0
        z: 1
        Accessible.name: L10n.t("delete")
        contentItem: Icon { glyph: "close"; size: 14; color: Theme.danger }
        onClicked: block.step.removeGroup(block.path)
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 40
        anchors.rightMargin: 32
        anchors.topMargin: 8
        spacing: 6

        ColumnLayout {
            visible: block.depth === 0 && block.items.length === 0
            Layout.fillWidth: true
            Icon { Layout.alignment: Qt.AlignHCenter; glyph: "filter"; size: 40; color: Theme.textSecondary }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: L10n.t("noConditions")
                color: Theme.textSecondary
                font.pixelSize: Theme.bodyLargeSize
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: L10n.t("noConditionsHint")
                color: Theme.textSecondary
                font.pixelSize: Theme.captionSize
            }
        }

        Repeater {
            model: block.items

            Loader {
                required property var modelData
                required property int index
                Layout.fillWidth: true
                sourceComponent: modelData.isGroup === true ? nested : capsule

                Component {
                    id: nested
                    Loader {
                        Component.onCompleted: setSource("ConditionBlock.qml",
                                                         {step: block.step, path: block.path.concat([index])})
                    }
                }

                Component {
                    id: capsule
                    Rectangle {
                        readonly property string type: block.step.typeWord(String(modelData.type))
                        objectName: "conditionRow_" + block.path.concat([index]).join("_")
                        implicitHeight: 36
                        // A screen reader tells the rows (and the picker's items) apart by all
                        // the row shows: type, operator and value.
                        Accessible.role: Accessible.Grouping
                        Accessible.name: {
                            const op = block.step.hasOperatorStep(type) ? opPart.text : ""
                            return [typePart.text, op, valuePart.text].filter(shown => shown.length > 0).join(" ")
                        }
                        radius: 18
                        color: Theme.cardBackground
                        border.color: Theme.cardBorder

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 14
                            anchors.rightMargin: 6
                            spacing: 8

                            ConditionRowPart {
                                id: typePart
                                step: block.step
                                path: block.path
                                accentText: block.accentText
                                objectName: "conditionType_" + block.path.concat([index]).join("_")
                                row: index
                                part: "type"
                                text: L10n.t(block.step.rowLabelKey(modelData))
                                color: lit ? block.accentText : Theme.textPrimary
                            }
                            ConditionRowPart {
                                id: opPart
                                step: block.step
                                path: block.path
                                accentText: block.accentText
                                objectName: "conditionOp_" + block.path.concat([index]).join("_")
                                row: index
                                part: "op"
                                visible: block.step.hasOperatorStep(type)
                                text: L10n.t(block.step.operatorLabelKey(String(modelData.op)))
                                color: block.accentText
                                font.weight: Font.Bold
                            }
                            ConditionRowPart {
                                id: valuePart
                                step: block.step
                                path: block.path
                                accentText: block.accentText
                                objectName: "conditionValue_" + block.path.concat([index]).join("_")
                                row: index
                                part: "value"
                                Layout.fillWidth: true
                                horizontalAlignment: Text.AlignRight
                                elide: Text.ElideRight
                                text: L10n.language, block.step.formatDisplayValue(type, modelData.value)
                                font.underline: true
                                color: lit ? block.accentText : Theme.textPrimary
                            }
                            ToolButton {
                                objectName: "conditionDelete_" + block.path.concat([index]).join("_")
                                implicitWidth: 28
                                implicitHeight: 28
                                Accessible.name: L10n.t("delete")
                                contentItem: Icon { glyph: "close"; size: 14; color: Theme.textSecondary }
                                onClicked: block.step.removeLeaf(block.path, index)
                            }
                        }
                    }
                }
            }
        }

        RowLayout {
            spacing: 16
            Button {
                objectName: "addCondition_" + block.path.join("_")
                flat: true
                text: "+ " + L10n.t("addCondition")
                Accessible.name: L10n.t("addCondition")
                onClicked: block.step.addCondition(block.path)
            }
            Button {
                objectName: "addSubGroup"
                visible: block.depth === 0
                flat: true
                text: "+ " + L10n.t("addSubGroup")
                Accessible.name: L10n.t("addSubGroup")
                onClicked: block.step.addSubGroup()
            }
        }
    }
}
