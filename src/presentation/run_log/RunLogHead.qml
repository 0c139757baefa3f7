import QtQuick
import QtQuick.Controls
import Quillmarsh

// The column head: bold titles, a filter button on each filterable column, lit while its filter
// is active, and a 4-pixel handle on each column's right edge whose drag resizes the column.
Rectangle {
    id: head

    property var host

    height: 42
    color: Theme.subtleFill

    Row {
        anchors.fill: parent

        Repeater {
            model: head.host.columns

            Item {
                id: cell

                required property var modelData
                readonly property string key: modelData.key
                readonly property bool filterable: head.host.flyouts[key] !== undefined

                width: head.host.widths[key]
                height: head.height

                // Tight margins and a small filter button keep every title whole at the
                // default widths; a desktop font wider than ours shrinks it a little before
                // it is cut.
                Text {
                    objectName: "runLogTitle_" + cell.key
                    anchors.left: parent.left
                    anchors.right: filterSlot.active ? filterSlot.left : parent.right
                    anchors.leftMargin: 6
                    anchors.rightMargin: 2
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.t(cell.modelData.title)
                    horizontalAlignment: cell.modelData.centred ? Text.AlignHCenter : Text.AlignLeft
                    elide: Text.ElideRight
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: Theme.captionSize
                    font.pixelSize: Theme.bodySize
                    font.weight: Font.DemiBold
                    color: Theme.textPrimary
                }
                // Only the filterable columns get a button.
                Loader {
                    id: filterSlot

                    active: cell.filterable
                    // Clear of the resize handle.
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: ToolButton {
                        id: filterButton

                        readonly property bool active: head.host.activeFilter(cell.key)

                        objectName: "runLogFilter_" + cell.key
                        width: 16
                        height: 24
                        padding: 0
                        Accessible.name: L10n.t(cell.modelData.title)
                        contentItem: Icon {
                            glyph: "filter"
                            size: 12
                            color: filterButton.active ? head.host.pageModel.palette.accent : Theme.textSecondary
                        }
                        onClicked: head.host.flyouts[cell.key].openAt(filterButton)
                    }
                }
                Rectangle {
                    anchors.right: parent.right
                    width: 1
                    height: parent.height
                    color: Theme.divider
                }
                MouseArea {
                    property real lastX: 0

                    objectName: "runLogResize_" + cell.key
                    anchors.right: parent.right
                    width: 4
                    height: parent.height
                    cursorShape: Qt.SizeHorCursor
                    Accessible.name: L10n.t(cell.modelData.title)
                    onPressed: mouse => lastX = mapToItem(null, mouse.x, 0).x
                    onPositionChanged: mouse => {
                        const sceneX = mapToItem(null, mouse.x, 0).x
                        head.host.pageModel.dragColumn(cell.key, sceneX - lastX)
                        lastX = sceneX
                    }
                }
            }
        }
    }
}
