import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The navigation frame: a pane of items (main items, then footer items at its end) and the page
// of the selected item. The index of an item counts the main items first, then the footer items.
// Items are objects {title, glyph, badge, objectName}. The pages are the children, in item
// order; they are all kept, so a page keeps its state while another is shown.
//
// Display modes: "top" (items in a bar above the content), "expanded" (pane with titles),
// "compact" (glyphs only), "minimal" (pane hidden behind a menu button), "auto" (by width).
// The view does not change its own selection or mode: it reports itemInvoked(index) and
// displayModeRequested(mode), and its owner stores them and binds them back.
Item {
    id: view

    property var items: []
    property var footerItems: []
    property int selectedIndex: 0
    property string displayMode: "expanded"
    property real openPaneLength: 180
    default property alias pages: stack.data
    readonly property string effectiveMode: pane.effectiveMode
    readonly property bool paneOpen: pane.overlayOpen

    signal itemInvoked(int index)
    signal displayModeRequested(string mode)

    // What the menu button does: expanded to compact and back, or open and close the pane over
    // the content.
    function togglePane() {
        pane.toggle()
    }

    function invoke(index) {
        pane.closeOverlay()
        itemInvoked(index)
    }

    NavigationPaneState {
        id: pane

        displayMode: view.displayMode
        availableWidth: view.width
        openPaneLength: view.openPaneLength
        onDisplayModeRequested: mode => view.displayModeRequested(mode)
    }

    // The main entries (footer: false) or the footer entries of one place in the view.
    component Entries: Repeater {
        id: entries

        property bool footer: false
        property bool titles: true
        property bool horizontal: false
        property string nameSuffix

        model: footer ? view.footerItems : view.items

        delegate: Component {
            NavigationPaneItem {
                required property var modelData
                required property int index
                readonly property int position: (entries.footer ? view.items.length : 0) + index

                Layout.fillWidth: !entries.horizontal
                objectName: (modelData.objectName || "") + entries.nameSuffix
                glyph: modelData.glyph
                title: modelData.title
                badge: modelData.badge === true
                showTitle: entries.titles
                horizontal: entries.horizontal
                selected: view.selectedIndex === position
                onClicked: view.invoke(position)
            }
        }
    }

    component ItemList: ColumnLayout {
        id: list

        property bool titles: true
        property string nameSuffix

        spacing: 0

        ToolButton {
            objectName: "navigationToggle" + list.nameSuffix
            Layout.preferredWidth: 48
            Layout.preferredHeight: 40
            Accessible.name: "menu"
            contentItem: Icon {
                glyph: "menu"
                size: 18
                color: Theme.unselectedItemGlyph
            }
            onClicked: view.togglePane()
        }
        Entries {
            titles: list.titles
            nameSuffix: list.nameSuffix
        }
        Item { Layout.fillHeight: true }
        Entries {
            footer: true
            titles: list.titles
            nameSuffix: list.nameSuffix
        }
    }

    // Items in a bar above the content.
    Rectangle {
        id: topBar

        visible: pane.effectiveMode === "top"
        width: parent.width
        height: visible ? 44 : 0
        color: Theme.paneBackground

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            spacing: 2

            Entries {
                horizontal: true
                nameSuffix: "Top"
            }
            Item { Layout.fillWidth: true }
            Entries {
                footer: true
                horizontal: true
                nameSuffix: "Top"
            }
        }
    }

    // The side pane beside the content.
    Rectangle {
        id: sidePane

        visible: pane.paneWidth > 0
        y: topBar.height
        width: pane.paneWidth
        height: parent.height - topBar.height
        color: Theme.paneBackground
        clip: true

        ItemList {
            anchors.fill: parent
            anchors.topMargin: 4
            anchors.bottomMargin: 8
            titles: pane.effectiveMode === "expanded"
        }
    }

    // The menu button of the minimal pane.
    ToolButton {
        id: minimalToggle

        objectName: "navigationMinimalToggle"
        visible: pane.effectiveMode === "minimal"
        x: 0
        y: 4
        width: 48
        height: 40
        Accessible.name: "menu"
        contentItem: Icon {
            glyph: "menu"
            size: 18
            color: Theme.unselectedItemGlyph
        }
        onClicked: view.togglePane()
    }

    StackLayout {
        id: stack

        x: sidePane.visible ? sidePane.width : 0
        y: topBar.height + (minimalToggle.visible ? 48 : 0)
        width: parent.width - x
        height: parent.height - y
        currentIndex: view.selectedIndex
    }

    // The pane opened over the content.
    MouseArea {
        objectName: "navigationOverlayDismiss"
        visible: pane.overlayOpen
        anchors.fill: parent
        onClicked: pane.closeOverlay()
    }
    Rectangle {
        objectName: "navigationOverlayPane"
        visible: pane.overlayOpen
        y: topBar.height
        width: view.openPaneLength
        height: parent.height - topBar.height
        color: Theme.paneOverlayBackground
        border.color: Theme.divider
        border.width: 1

        ItemList {
            anchors.fill: parent
            anchors.topMargin: 4
            anchors.bottomMargin: 8
            titles: true
            nameSuffix: "Overlay"
        }
    }
}
