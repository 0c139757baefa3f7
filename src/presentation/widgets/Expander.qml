import QtQuick
import QtQuick.Controls
import Quillmarsh

// A box with a header that opens and closes its content below it; closed at first.
Rectangle {
    id: expander

    property string title
    property bool expanded: false
    property real headerHeight: 37
    property real headerPadding: 12
    property real titleSize: Theme.bodySize
    property int titleWeight: Font.Normal
    property real contentPadding: 16
    default property alias content: body.data

    implicitWidth: 300
    implicitHeight: header.height + (expanded ? body.implicitHeight + 2 * contentPadding : 0)
    radius: 4
    color: Theme.cardBackground
    border.color: Theme.divider
    border.width: 1
    clip: true

    AbstractButton {
        id: header

        objectName: expander.objectName + "Header"
        width: parent.width
        height: expander.headerHeight
        Accessible.name: expander.title
        Accessible.role: Accessible.Button
        onClicked: expander.expanded = !expander.expanded
        HoverHandler { cursorShape: Qt.PointingHandCursor }

        background: Rectangle {
            color: header.hovered ? Theme.subtleFill : "transparent"
            radius: expander.radius
        }
        contentItem: Item {
            Text {
                anchors.left: parent.left
                anchors.leftMargin: expander.headerPadding
                anchors.right: chevron.left
                anchors.verticalCenter: parent.verticalCenter
                text: expander.title
                elide: Text.ElideRight
                font.pixelSize: expander.titleSize
                font.weight: expander.titleWeight
                color: Theme.bodyColor
            }
            Icon {
                id: chevron
                anchors.right: parent.right
                anchors.rightMargin: expander.headerPadding
                anchors.verticalCenter: parent.verticalCenter
                glyph: expander.expanded ? "chevronUp" : "chevronDown"
                size: 16
                color: Theme.textSecondary
            }
        }
    }

    Column {
        id: body

        x: expander.contentPadding
        y: header.height + expander.contentPadding
        width: expander.width - 2 * expander.contentPadding
        visible: expander.expanded
    }
}
