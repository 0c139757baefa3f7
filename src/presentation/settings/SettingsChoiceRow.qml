import QtQuick
import QtQuick.Controls
import Quillmarsh

// A row of options side by side on a shaded strip: the option whose value is the current one
// is highlighted, the others light up under the pointer; a click hands its value to chosen.
Rectangle {
    id: row

    // [{text, value, objectName}]
    property var options: []
    property string current
    signal chosen(string value)

    implicitWidth: strip.implicitWidth + 8
    implicitHeight: 40
    radius: 6
    color: Theme.subtleFill

    Row {
        id: strip

        anchors.centerIn: parent
        spacing: 4

        Repeater {
            model: row.options

            AbstractButton {
                id: option

                required property var modelData
                readonly property bool selected: modelData.value === row.current

                objectName: modelData.objectName
                text: modelData.text
                Accessible.name: text
                Accessible.role: Accessible.RadioButton
                Accessible.checked: selected
                implicitWidth: label.implicitWidth + 32
                implicitHeight: 32
                onClicked: row.chosen(modelData.value)

                background: Rectangle {
                    radius: 4
                    color: option.selected ? Theme.accent
                                           : option.hovered ? Theme.cardBackground : "transparent"
                }
                contentItem: Text {
                    id: label

                    text: option.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font.pixelSize: Theme.bodySize
                    font.bold: option.selected
                    color: option.selected ? "white" : Theme.textPrimary
                }
            }
        }
    }
}
