import QtQuick
import Quillmarsh
import Quillmarsh.Samples

// The temporary storage page: "config" as it opens, "running" with a task under way on a real
// folder, "endDialog" with the task's end dialog open. A running task outlives the gallery, so
// a later one finds it restored.
GalleryRoot {
    id: gallery

    property string shown: "config"
    property bool restored: false
    property bool asked: false
    readonly property bool running: restored && page.pageModel.showsActive
    readonly property bool settled: shown === "config" || (running && (shown === "running" || asked))

    TempStoragePage {
        id: page

        anchors.fill: parent
    }

    // After the page's own restore, which it starts one turn after it is made.
    Timer {
        running: gallery.shown !== "config"
        interval: 200
        onTriggered: {
            if (!page.pageModel.showsActive) {
                page.pageModel.fromDesktop = false
                page.pageModel.fromDownloads = false
                page.pageModel.addFolder(WorkspaceSamples.sampleFolder())
                page.start()
            }
            gallery.restored = true
        }
    }

    Timer {
        running: gallery.shown === "endDialog" && gallery.running
        interval: 100
        onTriggered: {
            page.askToEnd()
            gallery.asked = true
        }
    }
}
