import QtQuick
import Quillmarsh

// A text link of the run log page: accent text with the hand cursor; disabled it is grey.
Text {
    id: link

    readonly property color linkColor: enabled ? Theme.accentText : Theme.textDisabled

    signal activated

    font.pixelSize: Theme.bodySize
    color: linkColor
    Accessible.role: Accessible.Link
    Accessible.name: text

    TapHandler {
        enabled: link.enabled
        onTapped: link.activated()
    }
    HoverHandler {
        cursorShape: link.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
