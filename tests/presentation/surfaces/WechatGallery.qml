import QtQuick
import Quillmarsh

// The WeChat sign-in page of a build without the web view component: the runtime text, or
// after retry the unavailable text.
GalleryRoot {
    id: gallery

    property bool retried: false

    WechatLoginPage {
        id: page

        anchors.fill: parent
        Component.onCompleted: {
            if (gallery.retried)
                Qt.callLater(page.model.retry)
        }
    }
}
