import QtQuick
import Quillmarsh

// The announcements page in one of its states: "loading", "failed" (the run has the cloud
// answer with an error), "empty", "cards", or "list" (a card whose list item follows one ending
// in a link).
GalleryRoot {
    id: gallery

    property string shown: "cards"
    readonly property bool settled: shown !== "failed" || !page.model.isLoading

    AnnouncementPage {
        id: page

        anchors.fill: parent
        loadOnStart: gallery.shown === "failed"
        Component.onCompleted: {
            if (gallery.shown === "empty")
                page.model.showRecords([])
            else if (gallery.shown === "cards")
                page.model.showRecords([
                    {id: "1", createdAt: "2024-03-05T09:00:00Z",
                     content: "# 新版本发布 / New release\n\n## 更新内容\n\n羽沼 **1.2** 带来了*更快*的规则引擎，" +
                              "运行 `auto-rules list` 查看规则。\n\n> 感谢每一位反馈的用户。\n\n" +
                              "[了解更多](https://example.org/news) · <b>raw html</b>\n\n### [Details](https://example.org/details)\n\n" +
                              "Plain paragraph text that is long enough to wrap across the card when the window is narrow."},
                    {id: "2", createdAt: "2024-03-06T09:00:00Z", content: "Second"}
                ])
            else if (gallery.shown === "list")
                page.model.showRecords([
                    {id: "1", createdAt: "2024-03-05T09:00:00Z",
                     content: "- a list item with [a list link](https://example.com)\n- plain item"}
                ])
        }
    }
}
