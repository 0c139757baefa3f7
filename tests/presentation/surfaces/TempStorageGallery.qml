import QtQuick
import Quillmarsh

// The temporary storage page: "config" with no task running, "active" while a task of the
// signed-in user runs (the run starts it before), or "ending" with the end dialog open over it.
GalleryRoot {
    id: gallery

    property string shown: "config"
    property bool faded: false
    readonly property bool settled: shown === "config" || faded

    TempStoragePage {
        id: page

        anchors.fill: parent
    }

    // The views cross-fade in 300 ms once the page found the running task.
    Timer {
        running: gallery.shown !== "config" && page.pageModel.showsActive
        interval: 500
        onTriggered: {
            if (gallery.shown === "ending")
                page.askToEnd()
            gallery.faded = true
        }
    }
}
