import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// How an AI agent manages rules through the command line, and the prompt to hand it.
Item {
    id: page

    objectName: "agentIntegrationPage"

    component SectionTitle: RowLayout {
        property string glyph
        property string text

        spacing: 8

        Icon {
            glyph: parent.glyph
            size: 20
            color: Theme.accentText
        }
        Text {
            text: parent.text
            font.pixelSize: Theme.subtitleSize
            font.bold: true
            color: Theme.textPrimary
        }
    }

    component BodyText: Text {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font.pixelSize: Theme.bodySize
        color: Theme.bodyColor
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column

            x: 24
            y: 24
            width: page.width - 48
            spacing: 24

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8

                SectionTitle { glyph: "robot"; text: L10n.t("agentWhatIsTitle") }
                BodyText { text: L10n.t("agentWhatIsDesc") }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8

                SectionTitle { glyph: "lightbulb"; text: L10n.t("agentScenarioTitle") }
                Repeater {
                    model: ["agentScenario1", "agentScenario2", "agentScenario3"]

                    Rectangle {
                        required property string modelData

                        Layout.fillWidth: true
                        implicitHeight: scenario.implicitHeight + 24
                        radius: 6
                        color: Theme.cardBackground
                        border.color: Theme.cardBorder
                        objectName: "agentScenario_" + modelData
                        Accessible.role: Accessible.ListItem
                        Accessible.name: scenario.text

                        Text {
                            id: scenario

                            x: 14
                            width: parent.width - 28
                            anchors.verticalCenter: parent.verticalCenter
                            text: L10n.t(parent.modelData)
                            wrapMode: Text.Wrap
                            font.pixelSize: Theme.bodySize
                            color: Theme.textPrimary
                        }
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 8

                SectionTitle { glyph: "help"; text: L10n.t("agentHowToTitle") }
                Text {
                    text: L10n.t("agentPrerequisites")
                    font.pixelSize: Theme.bodySize
                    font.bold: true
                    color: Theme.textPrimary
                }
                BodyText { text: "1. " + L10n.t("agentHowToStep1") }
                BodyText { text: "2. " + L10n.t("agentHowToStep2") }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: copyCard.implicitHeight + 40
                radius: 8
                color: Theme.cardBackground
                border.color: Theme.accentText
                border.width: 1

                ColumnLayout {
                    id: copyCard

                    x: 20
                    y: 20
                    width: parent.width - 40
                    spacing: 12

                    SectionTitle { glyph: "terminal"; text: L10n.t("agentCopyPromptTitle") }
                    BodyText { text: L10n.t("agentCopyPromptDesc") }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: promptText.implicitHeight + 24
                        radius: 4
                        color: Theme.subtleFill
                        border.color: Theme.divider

                        TextEdit {
                            id: promptText

                            objectName: "agentPromptText"
                            x: 12
                            y: 12
                            width: parent.width - 24
                            text: AgentPrompt.text
                            textFormat: TextEdit.PlainText
                            readOnly: true
                            selectByMouse: true
                            wrapMode: TextEdit.Wrap
                            font.family: "monospace"
                            font.pixelSize: 12
                            color: Theme.textPrimary
                        }
                    }
                    GradientFilledButton {
                        objectName: "agentCopyButton"
                        Layout.fillWidth: true
                        text: L10n.t("agentCopyPromptBtn")
                        handler: () => {
                            Clipboard.setText(AgentPrompt.text)
                            copiedBar.show("", "success")
                        }
                    }
                }
            }
        }
    }

    InfoBar {
        id: copiedBar

        objectName: "agentCopiedBar"
        anchors.top: parent.top
        anchors.topMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        visible: false
        title: L10n.t("agentCopied")
    }
}
