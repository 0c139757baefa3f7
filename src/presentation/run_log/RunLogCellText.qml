import QtQuick
import Quillmarsh

// A one-line cell of the run log table, cut with an ellipsis.
Text {
    property bool bold: false

    height: 56
    leftPadding: 8
    rightPadding: 8
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
    font.pixelSize: Theme.bodySize
    font.weight: bold ? Font.DemiBold : Font.Normal
    color: Theme.textPrimary
}
