import QtQuick
import QtQuick.Controls
import Quillmarsh

// A small popup anchored below a button (above it when there is no room below); a click
// outside or Escape closes it. openAt(button) opens it there.
Popup {
    id: flyout

    property Item target

    function openAt(item) {
        target = item
        open()
    }

    function place() {
        if (!target || !parent)
            return
        const below = target.mapToItem(parent, target.width / 2 - width / 2, target.height + 4)
        const above = target.mapToItem(parent, 0, -height - 4)
        x = Math.max(4, Math.min(below.x, parent.width - width - 4))
        y = below.y + height <= parent.height ? below.y : Math.max(4, above.y)
    }

    parent: Overlay.overlay
    padding: 12
    modal: false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onAboutToShow: place()
    onWidthChanged: place()
    onHeightChanged: place()

    background: Rectangle {
        color: Theme.paneOverlayBackground
        border.color: Theme.divider
        border.width: 1
        radius: 8
    }
}
