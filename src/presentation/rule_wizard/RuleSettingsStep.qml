import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// Step 3 of the rule wizard: name and description, the test run over the source folders with
// its result, and the feedback options.
Item {
    id: root

    required property RuleWizardDrawerState wizard

    function runPreview() {
        progress.open()
        wizard.previewRuleQml().then(answer => {
            progress.close()
            if (answer.ok) {
                result.matches = answer.matches
                result.open()
            } else {
                failure.title = L10n.t("previewFailed")
                failure.show(answer.error, "error")
            }
        })
    }

    component SectionTitle: Text {
        Layout.topMargin: 8
        font.pixelSize: Theme.subtitleSize
        font.weight: Font.DemiBold
        color: Theme.textPrimary
    }

    component OptionChip: AbstractButton {
        id: chip
        property bool on: false
        property string glyph
        // A second icon after the first (the error alert's error mark).
        property string markGlyph: ""
        property color tint: Theme.accentText
        padding: 10
        Accessible.role: Accessible.CheckBox
        Accessible.name: text
        Accessible.checked: on
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        background: Rectangle {
            radius: 6
            // Faint enough that the tint's own colour reads on it as a text.
            color: chip.on ? Qt.rgba(chip.tint.r, chip.tint.g, chip.tint.b, 0.08) : Theme.subtleFill
            border.color: chip.on ? chip.tint : Theme.divider
            Behavior on color { ColorAnimation { duration: 150 } }
        }
        contentItem: RowLayout {
            spacing: 6
            Icon { glyph: chip.glyph; color: chip.on ? chip.tint : Theme.textSecondary }
            Icon { visible: chip.markGlyph.length > 0; glyph: chip.markGlyph; color: chip.tint }
            Text {
                text: chip.text
                color: chip.on ? chip.tint : Theme.textPrimary
                font.pixelSize: Theme.bodySize
                font.weight: chip.on ? Font.DemiBold : Font.Normal
            }
            Text { text: chip.on ? "☑" : "☐"; color: chip.on ? chip.tint : Theme.textSecondary }
        }
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        anchors.margins: 16
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroller.availableWidth
            spacing: 8

            SectionTitle { text: L10n.t("ruleDesc") }
            Text { text: L10n.t("ruleNameLabel"); color: Theme.textSecondary; font.pixelSize: Theme.bodySize }
            TextField {
                objectName: "ruleNameField"
                Layout.fillWidth: true
                placeholderText: L10n.t("ruleNameHint")
                Accessible.name: L10n.t("ruleNameLabel")
                text: root.wizard.ruleName
                onTextEdited: root.wizard.ruleName = text
            }
            Text { text: L10n.t("wizFuncDesc"); color: Theme.textSecondary; font.pixelSize: Theme.bodySize }
            TextArea {
                objectName: "ruleDescriptionField"
                Layout.fillWidth: true
                Layout.preferredHeight: 72
                wrapMode: TextEdit.Wrap
                placeholderText: L10n.t("wizFuncDescHint")
                Accessible.name: L10n.t("wizFuncDesc")
                text: root.wizard.ruleDescription
                onTextChanged: if (text !== root.wizard.ruleDescription) root.wizard.ruleDescription = text
            }

            SectionTitle { text: L10n.t("wizTestPreview") }
            GradientFilledButton {
                objectName: "runMatchPreview"
                Layout.fillWidth: true
                outlined: true
                text: "▶ " + L10n.t("runMatchPreview")
                Accessible.name: L10n.t("runMatchPreview")
                handler: root.wizard.sourceFolders.length > 0 && !root.wizard.isBusy ? () => root.runPreview() : null
            }
            Text {
                visible: root.wizard.sourceFolders.length === 0
                text: L10n.t("addMonitorDirFirst")
                color: Theme.warning
                font.pixelSize: Theme.bodySize
            }
            Text {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: L10n.t("wizSaveHint")
                color: Theme.textSecondary
                font.pixelSize: Theme.captionSize
            }
            InfoBar {
                id: failure
                objectName: "previewFailedBar"
                Layout.fillWidth: true
                visible: false
                duration: 0
            }

            SectionTitle { text: L10n.t("wizFeedback") }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                OptionChip {
                    objectName: "notifyError"
                    on: true
                    glyph: "lock"
                    markGlyph: "error"
                    tint: Theme.danger
                    text: L10n.t("wizNotifyError")
                    ToolTip.visible: hovered
                    ToolTip.text: L10n.t("wizNotifyErrorRequired")
                }
                OptionChip {
                    objectName: "notifySuccess"
                    on: root.wizard.successNotify
                    glyph: "success"
                    text: L10n.t("wizNotifySuccess")
                    onClicked: root.wizard.successNotify = !on
                }
                OptionChip {
                    objectName: "notifySound"
                    on: root.wizard.successSound
                    glyph: "megaphone"
                    text: L10n.t("wizNotifySound")
                    onClicked: root.wizard.successSound = !on
                }
            }
        }
    }

    OverlayPopup {
        id: progress
        objectName: "previewProgress"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        padding: 24
        ColumnLayout {
            spacing: 12
            Text {
                objectName: "previewProgressTitle"
                text: L10n.t("previewRuleMatch")
                color: Theme.textPrimary
                font.pixelSize: Theme.subtitleSize
            }
            ProgressRing { Layout.alignment: Qt.AlignHCenter; implicitWidth: 40; implicitHeight: 40 }
        }
    }

    RulePreviewResultDialog {
        id: result
        objectName: "previewResultDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
    }
}
