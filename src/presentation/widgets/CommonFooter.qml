import QtQuick
import Quillmarsh

// The collapsible help box at the bottom of a page: the title and the lines as bullets,
// collapsed at first; its state is not kept when the page is left.
Item {
    id: footer

    property string title
    property var lines: []

    implicitWidth: 400
    implicitHeight: box.implicitHeight + 4

    Expander {
        id: box

        objectName: footer.objectName + "Expander"
        x: 12
        width: footer.width - 24
        title: footer.title
        headerHeight: 37
        headerPadding: 12
        titleSize: 12
        titleWeight: Font.Normal
        contentPadding: 16

        Repeater {
            model: footer.lines

            Row {
                required property string modelData

                Accessible.role: Accessible.StaticText
                Accessible.name: modelData

                width: box.width - 2 * box.contentPadding
                bottomPadding: 4

                Text {
                    id: bullet
                    text: "• "
                    font.pixelSize: 12
                    font.bold: true
                    color: Theme.bodyColor
                }
                Text {
                    width: parent.width - bullet.width
                    text: parent.modelData
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: Theme.bodyColor
                }
            }
        }
    }

}
