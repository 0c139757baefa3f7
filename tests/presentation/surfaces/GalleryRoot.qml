import QtQuick
import QtQuick.Controls.Universal
import Quillmarsh

// The ground of a gallery as the main window lays it: the opaque base, the translucent page
// surface on it, and the control style in the current theme.
Rectangle {
    default property alias content: page.data

    color: Theme.base
    Universal.theme: Theme.dark ? Universal.Dark : Universal.Light
    Universal.accent: Theme.accent

    Rectangle {
        id: page
        anchors.fill: parent
        color: Theme.pageBackground
    }
}
