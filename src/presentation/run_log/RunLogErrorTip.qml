import QtQuick
import QtQuick.Controls
import Quillmarsh

// The raw error of a failed run log record as the tooltip of its error text, while hovered.
HoverHandler {
    property Item shownOn
    property string tip

    onHoveredChanged: hovered ? shownOn.ToolTip.show(tip) : shownOn.ToolTip.hide()
}
