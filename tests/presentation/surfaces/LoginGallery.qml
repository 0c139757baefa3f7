import QtQuick
import Quillmarsh

// The sign-in page, with the terms ticked or not and with an error from the view model.
GalleryRoot {
    id: gallery

    property bool ticked: false
    property string error: ""

    LoginPage {
        anchors.fill: parent
        termsAccepted: gallery.ticked
        user: ({errorMessage: gallery.error, clearError: () => {}})
    }
}
