import QtQuick
import Quillmarsh

// The account page in one of its looks: "full", "bare" (no registration facts, no devices yet)
// or "signedOut" (the sign-in page in its place).
GalleryRoot {
    id: gallery

    property string shown: "full"

    AccountPage {
        id: page

        anchors.fill: parent
        Component.onCompleted: {
            const model = page.model
            if (gallery.shown === "full")
                model.showRecords({uid: 10086, registerType: "wechat", createdAt: "2024-03-05T09:07:00Z",
                                   currentDeviceId: "dev-a",
                                   devices: [{id: "1", name: "workstation (Linux 6.1 x86_64)", deviceId: "dev-a",
                                              lastLoginAt: "2024-12-01T08:05:00Z"},
                                             {id: "2", name: "(laptop)", deviceId: "dev-b",
                                              lastLoginAt: "2024-11-20T22:40:00Z"}]})
            else if (gallery.shown === "bare")
                model.showRecords({uid: 42})
        }
    }
}
