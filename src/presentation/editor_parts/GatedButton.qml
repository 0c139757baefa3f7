import QtQuick
import QtQuick.Controls
import Quillmarsh

// A button that may be held back (allowed false) and whose tooltip shows on hover also while it
// is held back: it tells what is missing.
Item {
    id: holder

    property alias text: button.text
    // Filled when highlighted, else outlined.
    property bool highlighted: false
    property bool allowed: true
    property string tip

    signal clicked

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: button.text
    ToolTip.text: tip
    ToolTip.visible: hover.hovered && tip.length > 0
    ToolTip.delay: 300

    HoverHandler { id: hover }

    GradientFilledButton {
        id: button
        anchors.fill: parent
        outlined: !holder.highlighted
        handler: holder.allowed ? () => holder.clicked() : null
    }
}
