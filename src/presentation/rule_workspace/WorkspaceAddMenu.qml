import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The add menu of a workspace tab: a list 200 wide under its button. It is not modal: a press
// outside closes it and still reaches the control beneath.
Popup {
    id: menu

    property var entries: []
    signal entryChosen(string entryId)

    objectName: "workspaceAddMenu"
    parent: Overlay.overlay
    width: 200
    padding: 4
    modal: false
    dim: false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    background: Rectangle {
        color: Theme.paneOverlayBackground
        border.color: Theme.divider
        radius: 6
    }

    contentItem: ColumnLayout {
        spacing: 0

        Repeater {
            model: menu.entries

            Loader {
                required property var modelData
                Layout.fillWidth: true
                sourceComponent: modelData.kind === "divider" ? dividerRow : itemRow
                onLoaded: item.entry = modelData
            }
        }
    }

    Component {
        id: dividerRow

        Item {
            property var entry
            implicitHeight: 9
            Rectangle { anchors.centerIn: parent; width: parent.width - 8; height: 1; color: Theme.divider }
        }
    }

    Component {
        id: itemRow

        ItemDelegate {
            property var entry: ({})
            objectName: "menuEntry_" + (entry.id || "")
            implicitHeight: 34
            Accessible.name: L10n.t(entry.labelKey || "")
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            contentItem: RowLayout {
                spacing: 10
                Icon { glyph: entry.glyph || ""; size: 16; color: Theme.textPrimary }
                Text {
                    Layout.fillWidth: true
                    text: L10n.t(entry.labelKey || "")
                    elide: Text.ElideRight
                    font.pixelSize: Theme.bodySize
                    color: Theme.textPrimary
                }
            }
            onClicked: menu.entryChosen(entry.id)
        }
    }
}
