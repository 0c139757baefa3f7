import QtQuick
import QtQuick.Controls
import Quillmarsh

// One entry of the navigation pane: glyph, title (when the pane shows titles), the selection
// mark and the red dot of an entry that asks for attention.
AbstractButton {
    id: item

    property string glyph
    property string title
    property bool selected: false
    property bool badge: false
    property bool showTitle: true
    property bool horizontal: false

    implicitHeight: 40
    implicitWidth: showTitle ? glyphBox.width + label.implicitWidth + 36 : 48
    Accessible.name: title
    Accessible.role: Accessible.PageTab
    HoverHandler { cursorShape: Qt.PointingHandCursor }

    background: Rectangle {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        radius: 4
        color: item.selected || item.hovered ? Theme.subtleFill : "transparent"

        Rectangle {
            visible: item.selected
            width: item.horizontal ? 16 : 3
            height: item.horizontal ? 3 : 16
            radius: 1.5
            color: Theme.accentText
            x: item.horizontal ? (parent.width - width) / 2 : 0
            y: item.horizontal ? parent.height - height : (parent.height - height) / 2
        }
    }

    contentItem: Item {
        Icon {
            id: glyphBox

            x: 14
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            glyph: item.glyph
            size: 18
            color: item.selected ? Theme.selectedItemGlyph : Theme.unselectedItemGlyph

            Rectangle {
                objectName: item.objectName + "Badge"
                visible: item.badge
                width: 8
                height: 8
                radius: 4
                x: glyphBox.contentWidth / 2 + glyphBox.width / 2 + 4 - width
                y: (glyphBox.height - glyphBox.contentHeight) / 2 - 2
                color: Theme.badge
                border.width: 1.5
                border.color: Theme.pageBackground
            }
        }
        Text {
            id: label

            visible: item.showTitle
            anchors.left: glyphBox.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: item.title
            elide: Text.ElideRight
            font.pixelSize: Theme.bodySize
            font.weight: item.selected ? Theme.selectedItemWeight : Theme.unselectedItemWeight
            color: item.selected ? Theme.selectedItemColor : Theme.unselectedItemColor
        }
    }
}
