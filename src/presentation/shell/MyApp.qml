import QtQuick
import QtQuick.Controls.Universal
import Quillmarsh

// The root of the window: the control style in the current theme, the opaque base the pages lay
// their translucent surfaces on, and the sign-in gate as the only page.
Rectangle {
    color: Theme.base
    Universal.theme: Theme.dark ? Universal.Dark : Universal.Light
    Universal.accent: Theme.accent

    AuthGate {
        anchors.fill: parent
    }
}
