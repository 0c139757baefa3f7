import QtQuick
import Quillmarsh

// The update dialog opened over a page for the offer it is given.
GalleryRoot {
    id: gallery

    property UpdateDialogState offer: null

    // Opened once the gallery sits in its window.
    Timer {
        running: true
        interval: 0
        onTriggered: dialog.createObject(gallery, {offer: gallery.offer}).open()
    }

    Component {
        id: dialog

        UpdateDialog {}
    }
}
