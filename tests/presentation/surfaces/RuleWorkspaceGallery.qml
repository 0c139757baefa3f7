import QtQuick
import Quillmarsh

// The rule workspace on one tab, as the main window shows it.
GalleryRoot {
    required property int tab

    RuleEngineShellPage {
        id: page
        anchors.fill: parent
        Component.onCompleted: pageState.currentTab = tab
    }
}
