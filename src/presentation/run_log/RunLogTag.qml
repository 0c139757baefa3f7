import QtQuick
import QtQuick.Controls
import Quillmarsh

// A rounded tag: its text in its colour on that colour at 10 % opacity. A text cut to the
// column shows whole in a tooltip while the pointer rests on the tag.
Rectangle {
    id: tag

    property alias text: label.text
    property color tint: Theme.accentText

    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 4
    radius: 4
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.1)
    ToolTip.visible: label.truncated && hover.hovered
    ToolTip.text: label.text
    ToolTip.delay: 300

    HoverHandler {
        id: hover
    }

    Text {
        id: label

        // Cut to the column, the whole text is in the tag's tooltip.
        readonly property bool wholeTextInTooltip: true

        anchors.centerIn: parent
        width: Math.min(implicitWidth, tag.width - 8)
        elide: Text.ElideRight
        font.pixelSize: Theme.captionSize
        color: tag.tint
    }
}
