import QtQuick
import Quillmarsh

// The run log: "all" records, "filtered" to the failed ones by the status filter, or "empty"
// once the log was cleared (which stays for the rest of the run: it is drawn last).
GalleryRoot {
    id: gallery

    property string shown: "all"
    property bool ready: shown === "all"
    readonly property bool settled: ready

    RunLogPage {
        id: page

        anchors.fill: parent
        Component.onCompleted: {
            if (gallery.shown === "filtered") {
                page.statusChoice = 2
                page.logs.setFilterStatus("fail")
                gallery.ready = true
            } else if (gallery.shown === "empty") {
                page.logs.clearLogsQml().then(() => gallery.ready = true)
            }
        }
        // The view model outlives the gallery: the next one starts unfiltered.
        Component.onDestruction: logs.clearFilters()
    }
}
