import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
import Quillmarsh

// A popup shown in the window's overlay, which the window root's control style does not reach:
// it takes the current theme itself (else its controls and the style's own box stay light on a
// dark page) and lies on the kit's overlay ground.
Popup {
    Universal.theme: Theme.dark ? Universal.Dark : Universal.Light
    Universal.accent: Theme.accent

    background: Rectangle {
        color: Theme.paneOverlayBackground
        border.color: Theme.divider
        border.width: 1
        radius: 8
    }
}
