import QtQuick
import QtQuick.Controls
import Quillmarsh

// A small glyph button of a workspace row with its tooltip; `busy` shows a ring in its place.
ToolButton {
    id: button

    property string glyph
    property color glyphColor: Theme.textPrimary
    property string tip
    property bool busy: false
    // Dimmed and without effect (the row's handler is not called), its tooltip still shows.
    property bool inert: false

    implicitWidth: 28
    implicitHeight: 28
    Accessible.name: tip
    ToolTip.text: tip
    ToolTip.visible: hovered && tip.length > 0
    ToolTip.delay: 500
    hoverEnabled: true

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            visible: !button.busy
            glyph: button.glyph
            size: 16
            color: button.enabled && !button.inert ? button.glyphColor : Theme.textDisabled
        }
        ProgressRing {
            anchors.centerIn: parent
            visible: button.busy
            width: 14
            height: 14
            strokeWidth: 2
        }
    }
}
