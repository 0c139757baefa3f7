import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The rule wizard drawer laid over the whole page: a barrier, and at the right edge the panel
// with its step marks, the step on show and the bottom bar. The workspace opens it with
// openNewRule(), openRule(uuid, initialStep) or openCopy(uuid) and removes it on closed(); it
// hands in the rule and user view models the save stores through (Root.ruleViewModel and
// Root.userViewModel).
Item {
    id: drawer

    property QtObject ruleViewModel: null
    property QtObject userViewModel: null
    readonly property RuleWizardDrawerState wizard: RuleWizardDrawerState {
        ruleViewModel: drawer.ruleViewModel
        userViewModel: drawer.userViewModel
    }
    readonly property var stepIcons: ["folder", "filter", "bolt", "settings"]

    signal closed

    function openNewRule() { wizard.openNewRule() }
    function openRule(uuid, initialStep) { return wizard.openRule(uuid, initialStep) }
    function openCopy(uuid) { return wizard.openCopy(uuid) }

    // The cancel button, the close glyph and the barrier.
    function requestClose() {
        if (!wizard.closeNeedsAsking()) {
            closed()
            return
        }
        ConfirmDialog.show(drawer, {
            title: L10n.t("saveRuleTitle"),
            content: L10n.t("saveRuleDesc"),
            confirmText: L10n.t("stash"),
            cancelText: L10n.t("dontSave")
        }).then(stash => stash === true ? save() : closed())
    }

    function save() {
        wizard.saveRuleQml().then(answer => {
            if (answer.saved)
                closed()
            else if (answer.message.length > 0)
                ConfirmDialog.inform(drawer, {
                    title: L10n.t("cannotSaveRule"),
                    content: answer.message,
                    confirmText: L10n.t("iSee")
                })
        })
    }

    function tapMark(step) {
        const refusal = wizard.tapStepMark(step)
        if (refusal.length > 0)
            ConfirmDialog.inform(drawer, {
                title: L10n.t("cannotSkip"),
                content: L10n.t(refusal),
                confirmText: L10n.t("ok")
            })
    }

    function primary() {
        if (wizard.currentStep === 3)
            save()
        else
            wizard.goNext()
    }

    Component.onCompleted: wizard.layoutWidth(width)
    onWidthChanged: wizard.layoutWidth(width)

    Connections {
        target: drawer.wizard
        // Once the next frame is drawn, step 1 opens with the editor of a new condition.
        function onNewConditionWanted() { Qt.callLater(() => drawer.wizard.conditionStep.openNewCondition()) }
    }

    Rectangle {
        objectName: "ruleWizardBarrier"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.3)
        Accessible.role: Accessible.Button
        Accessible.name: L10n.t("cancel")

        MouseArea {
            anchors.fill: parent
            onClicked: drawer.requestClose()
        }
    }

    Rectangle {
        id: panel
        objectName: "ruleWizardPanel"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: Math.min(drawer.wizard.drawerWidth, drawer.width)
        color: Theme.base

        // The shadow on the left side.
        Rectangle {
            anchors.right: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: 12
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.25) }
            }
        }

        MouseArea {
            // Taps on the panel never reach the barrier.
            anchors.fill: parent
        }

        Item {
            objectName: "ruleWizardHandle"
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
                onPositionChanged: mouse => drawer.wizard.dragHandle(mouse.x - pressX, drawer.width)
            }
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 6

                Repeater {
                    model: 4

                    RowLayout {
                        required property int index
                        readonly property string mark: drawer.wizard.currentStep, drawer.wizard.markState(index)
                        spacing: 6

                        Rectangle {
                            objectName: "ruleWizardMark" + index
                            implicitWidth: 28
                            implicitHeight: 28
                            radius: 14
                            color: mark === "current" ? Theme.accentText : mark === "done" ? Theme.success : Theme.subtleFill
                            Accessible.role: Accessible.Button
                            Accessible.name: L10n.t(drawer.wizard.stepTitleKey(index))
                            ToolTip.visible: markArea.containsMouse
                            ToolTip.text: L10n.t(drawer.wizard.stepTitleKey(index))

                            Icon {
                                anchors.centerIn: parent
                                glyph: mark === "done" ? "check" : drawer.stepIcons[index]
                                size: 16
                                color: mark === "later" ? Theme.textSecondary : Theme.textOnFill
                            }

                            MouseArea {
                                id: markArea
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: drawer.tapMark(index)
                            }
                        }

                        Icon {
                            visible: index < 3
                            glyph: "chevronRight"
                            color: index < drawer.wizard.currentStep ? Theme.success : Theme.textSecondary
                        }
                    }
                }

                Text {
                    Layout.fillWidth: true
                    Layout.leftMargin: 8
                    text: L10n.t("ruleWizardTitle", {step: L10n.t(drawer.wizard.stepTitleKey(drawer.wizard.currentStep))})
                    elide: Text.ElideRight
                    font.pixelSize: Theme.subtitleSize
                    font.weight: Font.DemiBold
                    color: Theme.textPrimary
                }

                ToolButton {
                    objectName: "ruleWizardClose"
                    Accessible.name: L10n.t("cancel")
                    contentItem: Icon { glyph: "close" }
                    onClicked: drawer.requestClose()
                }
            }

            Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.divider }

            Loader {
                id: stepContent
                objectName: "ruleWizardStep"
                Layout.fillWidth: true
                Layout.fillHeight: true
                sourceComponent: [scopeStep, conditionStep, actionStep, settingsStep][drawer.wizard.currentStep]
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 1
                color: Theme.divider
                visible: drawer.wizard.bottomBarVisible
            }

            Item {
                Layout.fillWidth: true
                implicitHeight: 64
                visible: drawer.wizard.bottomBarVisible

                Button {
                    objectName: "ruleWizardCancel"
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.t("cancel")
                    flat: true
                    Accessible.name: text
                    onClicked: drawer.requestClose()
                }
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12

                    GradientFilledButton {
                        objectName: "ruleWizardBack"
                        visible: drawer.wizard.currentStep > 0
                        outlined: true
                        text: L10n.t("previousStep")
                        handler: () => drawer.wizard.goBack()
                    }
                    GradientFilledButton {
                        objectName: "ruleWizardPrimary"
                        text: L10n.t(drawer.wizard.currentStep === 3 ? "completeAndSave" : "nextStep")
                        handler: drawer.wizard.canProceed && !drawer.wizard.isBusy ? drawer.primary : null
                        ToolTip.visible: !drawer.wizard.canProceed && primaryHover.hovered
                        ToolTip.text: drawer.wizard.disabledReasonKey.length > 0 ? L10n.t(drawer.wizard.disabledReasonKey) : ""

                        HoverHandler { id: primaryHover }
                    }
                }
            }
        }
    }

    Component { id: scopeStep; RuleScopeStep { step: drawer.wizard.scopeStep } }
    Component { id: conditionStep; RuleConditionStep { step: drawer.wizard.conditionStep } }
    Component { id: actionStep; RuleActionStep { step: drawer.wizard.actionStep } }
    Component { id: settingsStep; RuleSettingsStep { wizard: drawer.wizard } }
}
