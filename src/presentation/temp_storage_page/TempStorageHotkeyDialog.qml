import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The hotkey recorder: a modal dialog that a click beside it does not close. A key pressed with
// a modifier is taken and closes it; a lone key is ignored.
Popup {
    id: dialog

    property var model

    function record() {
        model.isRecording = true
        open()
    }

    objectName: "tempHotkeyDialog"
    parent: Overlay.overlay
    anchors.centerIn: Overlay.overlay
    width: Math.min(380, (Overlay.overlay ? Overlay.overlay.width : 380) - 48)
    modal: true
    dim: true
    focus: true
    padding: 20
    closePolicy: Popup.NoAutoClose
    onOpened: recorder.forceActiveFocus()
    onClosed: {
        if (model.isRecording)
            model.isRecording = false
    }

    background: Rectangle {
        color: Theme.paneOverlayBackground
        border.color: Theme.divider
        border.width: 1
        radius: 8
    }

    contentItem: ColumnLayout {
        spacing: 12

        Text {
            text: L10n.t("hotkeySetting")
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
        Text {
            Layout.fillWidth: true
            text: L10n.t("hotkeyDialogHint")
            wrapMode: Text.Wrap
            font.pixelSize: Theme.bodySize
            color: Theme.textSecondary
        }
        Rectangle {
            id: recorder

            objectName: "tempHotkeyRecorder"
            Layout.fillWidth: true
            implicitHeight: 40
            radius: 4
            color: Theme.subtleFill
            border.color: activeFocus ? Theme.accentText : Theme.divider
            focus: true
            Accessible.role: Accessible.EditableText
            Accessible.name: L10n.t("hotkeySetting")
            Keys.onPressed: event => {
                event.accepted = true
                if (dialog.model.recordKey(event.key, event.nativeScanCode, event.modifiers))
                    dialog.close()
            }

            Icon {
                anchors.centerIn: parent
                glyph: "keyboard"
                size: 20
                color: Theme.textSecondary
            }
        }
        GradientFilledButton {
            objectName: "tempHotkeyCancel"
            Layout.alignment: Qt.AlignRight
            outlined: true
            text: L10n.t("cancel")
            handler: () => dialog.close()
        }
    }
}
