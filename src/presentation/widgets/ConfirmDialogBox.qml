import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The modal confirmation dialog: a title row (glyph, title, divider), the content (a text or a
// component) and the buttons. With neither cancelText nor cancelHandler it has the confirm
// button alone. finished(result) reports the value given to finish(), or undefined when the
// dialog was closed any other way (Escape, a click outside). It destroys itself when closed.
OverlayPopup {
    id: box

    property string title
    property string titleIcon
    property color titleIconColor: Theme.accentText
    property var content
    property string confirmText
    property var cancelText: null
    property string confirmStyle: "normal"
    property real maxWidth: 420
    property var confirmHandler: null
    property var cancelHandler: null
    property var result: undefined
    property int revision: 0

    signal finished(var result)

    function finish(value) {
        result = value
        close()
    }

    // Builds the content again, for a caller whose own state changed.
    function redraw() {
        revision += 1
    }

    objectName: "confirmDialog"
    anchors.centerIn: Overlay.overlay
    width: Math.min(maxWidth, (Overlay.overlay ? Overlay.overlay.width : maxWidth) - 48)
    modal: true
    dim: true
    // Escape reaches only a popup that has the focus.
    focus: true
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: {
        finished(result)
        destroy()
    }

    contentItem: ColumnLayout {
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Icon {
                objectName: "confirmDialogTitleIcon"
                visible: box.titleIcon.length > 0
                glyph: box.titleIcon
                size: 20
                color: box.titleIconColor
            }
            Text {
                Layout.fillWidth: true
                text: box.title
                wrapMode: Text.Wrap
                font.pixelSize: 15
                font.weight: Font.DemiBold
                color: Theme.textPrimary
            }
        }
        Item { Layout.preferredHeight: 10 }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.divider
        }
        Loader {
            id: contentLoader

            readonly property int revision: box.revision

            Layout.fillWidth: true
            Layout.topMargin: 12
            sourceComponent: typeof box.content === "string" ? textContent : box.content
            onRevisionChanged: {
                active = false
                active = true
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 20
            spacing: 8

            Item { Layout.fillWidth: true }
            GradientFilledButton {
                objectName: "confirmDialogCancel"
                visible: ConfirmDialogButtons.showsCancel(box.cancelText, typeof box.cancelHandler === "function")
                outlined: true
                text: ConfirmDialogButtons.cancelLabel(box.cancelText)
                handler: box.cancelHandler
            }
            GradientFilledButton {
                objectName: "confirmDialogConfirm"
                text: box.confirmText
                danger: box.confirmStyle === "danger"
                handler: box.confirmHandler
            }
        }
    }

    Component {
        id: textContent

        Text {
            text: box.content
            wrapMode: Text.Wrap
            font.pixelSize: Theme.bodySize
            color: Theme.bodyColor
        }
    }
}
