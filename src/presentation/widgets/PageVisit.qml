import QtQuick

// Placed inside a page: started() each time the page becomes the shown one, on its first showing
// and again on every return. The navigation keeps its pages, so the opening work of a page runs
// here and not when the page is made. Visibility is read a turn later, once the navigation has
// hidden the pages it does not show.
Item {
    id: visit

    property bool shown: false

    signal started

    function follow() {
        if (visible && !shown) {
            shown = true
            started()
        }
    }

    onVisibleChanged: {
        if (visible)
            Qt.callLater(follow)
        else
            shown = false
    }
    Component.onCompleted: Qt.callLater(follow)
}
