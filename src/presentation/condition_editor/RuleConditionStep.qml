import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// Step 1 of the rule wizard: the condition tree, and the undo offer after a row was removed.
// The editing overlay of a condition docks over the lower part of the step when it is open.
Item {
    id: root

    required property RuleConditionStepState step

    Component.onCompleted: {
        root.step.loadOverlayMode()
        root.step.loadCustomItems()
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        anchors.margins: 16
        contentWidth: availableWidth
        clip: true

        ConditionBlock {
            width: scroller.availableWidth
            step: root.step
            path: []
        }
    }

    InfoBar {
        id: undoBar
        objectName: "conditionUndoBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        visible: false
        duration: 5000
        onClosed: root.step.dismissUndo()

        Button {
            objectName: "conditionUndo"
            anchors.right: parent.right
            anchors.rightMargin: 48
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.t("undoBtn")
            Accessible.name: text
            onClicked: {
                root.step.undoRemoval()
                undoBar.close()
            }
        }
    }

    Loader {
        objectName: "conditionEditOverlayLoader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: parent.height * 0.65
        active: root.step.overlayOpen
        sourceComponent: ConditionEditOverlay { step: root.step }
    }

    Connections {
        target: root.step
        function onLeafRemoved(labelKey) {
            undoBar.show(L10n.t("deletedCondition", {name: L10n.t(labelKey)}), "info")
        }
    }
}
