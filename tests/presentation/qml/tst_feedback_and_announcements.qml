import QtQuick
import QtTest
import Quillmarsh

Item {
    id: root

    width: 1100
    height: 720

    Component {
        id: feedbackComponent
        FeedbackPage { anchors.fill: parent; signedIn: true; loadOnStart: false }
    }

    // The page in the shell's page area, beside the navigation and under the title bar.
    Component {
        id: pageAreaComponent
        FeedbackPage { x: 200; y: 40; width: 600; height: 500; signedIn: true; loadOnStart: false }
    }

    Component {
        id: signedOutComponent
        FeedbackPage { anchors.fill: parent; signedIn: false }
    }

    Component {
        id: announcementComponent
        AnnouncementPage { anchors.fill: parent; loadOnStart: false }
    }

    TestCase {
        name: "FeedbackAndAnnouncements"
        when: windowShown

        function init() {
            ThemeManager.locale = "zh_CN"
        }

        function test_signedOutShowsOnlyTheLoginText() {
            const page = createTemporaryObject(signedOutComponent, root)
            waitForRendering(page)
            verify(findChild(page, "feedbackLoginRequired").visible)
            verify(!findChild(page, "feedbackCreateButton").visible)
        }

        function test_aReportsThreadCoversTheWholeWindowAndClosesBackToTheList() {
            const page = createTemporaryObject(pageAreaComponent, root)
            page.model.showJson("[]")
            page.openReport(1)
            const detail = findChild(page, "feedbackDetailPage")
            verify(detail !== null)
            const corner = detail.mapToItem(null, 0, 0)
            compare(corner.x, 0)
            compare(corner.y, 0)
            compare(detail.width, page.Window.contentItem.width)
            compare(detail.height, page.Window.contentItem.height)
            page.closeReport()
            tryVerify(() => findChild(page, "feedbackDetailPage") === null)
        }

        function test_theDrawerCapsTheTitleKeepsTheFirstImagesAndBlocksABlankTitle() {
            const page = createTemporaryObject(feedbackComponent, root)
            page.model.showJson("[]")
            page.openDrawer()
            waitForRendering(page)
            const title = findChild(page, "feedbackTitleField")
            title.forceActiveFocus()
            title.text = "x".repeat(100)
            title.insert(title.length, "y")
            compare(title.text.length, 100)

            const picker = findChild(page, "feedbackImagePicker")
            // The picker's answers as the dialog would give them.
            picker.pending = true
            picker.answer(["/p/one.png"])
            verify(findChild(page, "feedbackAddImageTile").visible)
            picker.pending = true
            picker.answer(["/p/a.png", "/p/b.png", "/p/c.png", "/p/d.png", "/p/e.png", "/p/f.png"])
            waitForRendering(page)
            verify(!findChild(page, "feedbackAddImageTile").visible)
            verify(findChild(page, "feedbackRemoveImage3") !== null)

            title.text = "   "
            findChild(page, "feedbackContentField").text = "details"
            mouseClick(findChild(page, "feedbackSubmit"))
            wait(50)
            verify(findChild(page, "feedbackDrawer").visible)
            mouseClick(findChild(page, "feedbackDrawerClose"))
            tryVerify(() => findChild(page, "feedbackDrawer") === null)
        }

        function test_addImagesKeepsTheDrawerAndItsDraftForThePickersAnswer() {
            const page = createTemporaryObject(feedbackComponent, root)
            page.model.showJson("[]")
            page.openDrawer()
            waitForRendering(page)
            findChild(page, "feedbackTitleField").text = "kept"
            mouseClick(findChild(page, "feedbackAddImagesLink"))
            const picker = findChild(page, "feedbackImagePicker")
            verify(picker !== null)
            verify(picker.pending)
            picker.answer(["/p/one.png"])
            const panel = findChild(page, "feedbackDrawer")
            verify(panel !== null)
            compare(findChild(page, "feedbackTitleField").text, "kept")
            verify(findChild(page, "feedbackRemoveImage0") !== null)

            // A press on the panel's bare margin keeps it; one on the backdrop closes it.
            mouseClick(panel, 4, 4)
            verify(findChild(page, "feedbackDrawer") !== null)
            mouseClick(page, 10, 10)
            tryVerify(() => findChild(page, "feedbackDrawer") === null)
        }

        function test_announcementsShowTheRawLoadingKeyThenPageWithTheirStrips() {
            const page = createTemporaryObject(announcementComponent, root)
            waitForRendering(page)
            verify(findChild(page, "announcementLoading").visible)
            page.model.showRecords([
                {id: "1", content: "one", createdAt: "2024-03-05T09:00:00Z"},
                {id: "2", content: "two", createdAt: "2024-03-06T09:00:00Z"},
                {id: "3", content: "three", createdAt: "2024-03-07T09:00:00Z"}])
            waitForRendering(page)
            compare(findChild(page, "announcementPosition").text, "1 / 3")
            verify(!findChild(page, "previousAnnouncementButton").visible)
            verify(findChild(page, "nextAnnouncementButton").visible)
            mouseClick(findChild(page, "nextAnnouncementButton"))
            mouseClick(findChild(page, "nextAnnouncementButton"))
            compare(findChild(page, "announcementPosition").text, "3 / 3")
            verify(findChild(page, "previousAnnouncementButton").visible)
            verify(!findChild(page, "nextAnnouncementButton").visible)
            page.model.showRecords([])
            waitForRendering(page)
            verify(findChild(page, "announcementEmpty").visible)
        }
    }
}
