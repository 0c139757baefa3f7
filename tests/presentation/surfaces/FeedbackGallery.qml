import QtQuick
import Quillmarsh

// The feedback page in one of its looks: "signedOut", "list", "empty", "drawer" or "detail".
GalleryRoot {
    id: gallery

    property string shown: "list"

    readonly property var reports: [
        {id: 1, type: "feedback", title: "规则执行后文件夹没有清理 / Empty folders stay behind", content: "步骤：……", status: "replied",
         createdAt: "2024-03-05T09:07:00Z", updatedAt: "2024-03-05T09:07:00Z",
         replies: [{role: "admin", content: "感谢反馈，下个版本修复。", createdAt: "2024-03-06T10:00:00Z",
                    images: ["https://example.org/shot.png"]},
                   {role: "user", content: "<b>好的</b>，谢谢", createdAt: "2024-03-06T11:30:00Z"}]},
        {id: 2, type: "feedback", title: "希望支持按文件大小分类", content: "…", status: "pending",
         createdAt: "2024-03-04T18:00:00Z", updatedAt: "2024-03-04T18:00:00Z"},
        {id: 3, type: "feedback", title: "Accepted idea", content: "…", status: "accepted",
         createdAt: "2024-02-01T08:00:00Z", updatedAt: "2024-02-01T08:00:00Z"},
        {id: 4, type: "feedback", title: "Closed one", content: "…", status: "closed",
         createdAt: "2024-01-01T08:00:00Z", updatedAt: "2024-01-01T08:00:00Z"},
        {id: 5, type: "feedback", title: "Other status", content: "…", status: "triaged",
         createdAt: "2024-01-01T08:00:00Z", updatedAt: "2024-01-01T08:00:00Z"}
    ]

    FeedbackPage {
        id: page

        anchors.fill: parent
        signedIn: gallery.shown !== "signedOut"
        loadOnStart: false
        Component.onCompleted: {
            page.model.showJson(JSON.stringify(gallery.shown === "empty" ? [] : gallery.reports))
            if (gallery.shown === "drawer")
                page.openDrawer()
        }
    }

    FeedbackDetailPage {
        anchors.fill: parent
        visible: gallery.shown === "detail"
        loadOnStart: false
        Component.onCompleted: model.showJson(JSON.stringify(gallery.reports[0]))
    }
}
