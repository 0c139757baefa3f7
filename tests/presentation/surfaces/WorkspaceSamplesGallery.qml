import QtQuick
import Quillmarsh
import Quillmarsh.Samples

// The workspace with a cloud drawer over sample items of one kind (rows with their status marks
// or chips; in manage mode every row ticked), or the group editor's extension picker over a
// dropped sample folder.
GalleryRoot {
    id: gallery

    required property int tab
    // "cloud" or "picker".
    required property string shown
    property string dataType: ""
    property bool selectMode: false

    RuleEngineShellPage {
        id: page
        anchors.fill: parent
        // The rules of the store, as the main window gives them.
        ruleViewModel: Root.ruleViewModel
        userViewModel: Root.userViewModel
        Component.onCompleted: pageState.currentTab = gallery.tab
    }

    Loader {
        anchors.fill: parent
        active: gallery.shown === "cloud"
        sourceComponent: CloudDrawer {
            dataType: gallery.dataType
            selectMode: gallery.selectMode
            pageState: WorkspaceSamples
            Connections {
                target: drawerState
                // Manage mode shows its bottom bar: every row ticked once loaded.
                function onStateChanged() {
                    if (!drawerState.isLoading && !gallery.selectMode && drawerState.selectedCount === 0)
                        drawerState.toggleSelectAll()
                }
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: gallery.shown === "picker"
        sourceComponent: FileTypeGroupDrawer {
            groupName: "图片 / Images"
            Component.onCompleted: editor.handleDroppedUrls([Qt.resolvedUrl("file://" + WorkspaceSamples.sampleFolder())])
        }
    }
}
