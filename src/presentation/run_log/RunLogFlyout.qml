import QtQuick
import Quillmarsh

// A filter flyout of the run log whose content is made when it first opens and then kept: the
// page comes up without building a calendar, two text boxes and two lists nobody opened yet.
Flyout {
    id: flyout

    property Component body
    property bool used: false

    onVisibleChanged: {
        if (visible)
            used = true
    }

    Loader {
        active: flyout.used
        sourceComponent: flyout.body
    }
}
