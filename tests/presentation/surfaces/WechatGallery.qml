import QtQuick
import Quillmarsh

// The WeChat sign-in page of a build without the web view component: the runtime text, the
// sandbox text of the superuser's run, or after retry the unavailable text.
GalleryRoot {
    id: gallery

    property bool retried: false
    property bool sandbox: false

    WechatLoginPage {
        id: page

        anchors.fill: parent
        Component.onCompleted: {
            if (gallery.sandbox)
                page.model.start(false, true)
            if (gallery.retried)
                Qt.callLater(page.model.retry)
        }
    }
}
