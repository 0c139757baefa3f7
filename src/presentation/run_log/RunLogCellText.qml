import QtQuick
import Quillmarsh

// A one-line cell of the run log table, cut with an ellipsis.
Item {
    id: cell

    property alias text: label.text
    property bool bold: false

    height: 56

    Text {
        id: label

        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        font.pixelSize: Theme.bodySize
        font.weight: cell.bold ? Font.DemiBold : Font.Normal
        color: Theme.textPrimary
    }
}
