import QtQuick
import QtQuick.Controls
import Quillmarsh

// The body of the primary button: filled with the blue (or, with danger, red) gradient, or
// outlined. Without a handler it is drawn disabled, shows the arrow cursor and does nothing.
AbstractButton {
    id: button

    property var handler: null
    property bool danger: false
    property bool outlined: false
    readonly property var look: Theme.buttonLooks[outlined ? "outlined" : "filled"][danger ? "danger" : "normal"]
                                                 [enabled ? "enabled" : "disabled"]
    readonly property int cursorShape: look.cursor

    enabled: typeof handler === "function"
    Accessible.name: text
    Accessible.role: Accessible.Button
    onClicked: {
        if (typeof handler === "function")
            handler()
    }

    HoverHandler { cursorShape: button.cursorShape }

    background: Rectangle {
        implicitHeight: 32
        radius: 4
        color: button.look.background
        border.width: button.look.borderWidth
        border.color: button.look.border
        opacity: button.down ? 0.85 : 1

        Rectangle {
            anchors.fill: parent
            visible: button.look.hasGradient
            radius: parent.radius
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: button.look.gradientStart }
                GradientStop { position: 1; color: button.look.gradientEnd }
            }
        }
    }

    contentItem: Text {
        text: button.text
        font.pixelSize: 12
        font.weight: Font.Medium
        color: button.look.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
}
