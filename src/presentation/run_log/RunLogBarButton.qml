import QtQuick
import QtQuick.Controls
import Quillmarsh

// An icon button of the run log's status bar with its tooltip.
ToolButton {
    id: button

    property string glyph
    property string tip

    Accessible.name: tip
    ToolTip.visible: hovered
    ToolTip.text: tip
    contentItem: Icon {
        glyph: button.glyph
        size: 16
        color: Theme.textPrimary
    }
}
