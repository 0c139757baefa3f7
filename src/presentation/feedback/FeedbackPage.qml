import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The user's feedback reports: the list, loaded again each time the page opens (which clears the
// reply dot), the create drawer and the thread of one report.
Item {
    id: page

    property bool signedIn: false
    property bool loadOnStart: true
    readonly property FeedbackPageModel model: feedback
    property var openedReportId: null

    function openDrawer() {
        drawer.open()
    }

    function openReport(reportId) {
        openedReportId = reportId
    }

    function closeReport() {
        openedReportId = null
        feedback.reload(false)
    }

    function confirmDelete(reportId) {
        ConfirmDialog.show(page, {
            title: L10n.t("feedbackDeleteTitle"),
            content: L10n.t("feedbackDeleteConfirm"),
            confirmText: L10n.t("confirm"),
            cancelText: L10n.t("cancel")
        }).then(confirmed => {
            if (confirmed === true)
                feedback.removeQml(reportId)
        })
    }

    objectName: "feedbackPage"

    FeedbackPageModel { id: feedback }

    PageVisit {
        onStarted: {
            if (page.signedIn && page.loadOnStart)
                feedback.reload(true)
        }
    }

    Text {
        objectName: "feedbackLoginRequired"
        anchors.centerIn: parent
        visible: !page.signedIn
        text: L10n.t("feedbackLoginRequired")
        font.pixelSize: Theme.bodyLargeSize
        color: Theme.textSecondary
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        visible: page.signedIn
        spacing: 16

        RowLayout {
            Layout.fillWidth: true

            Text {
                Layout.fillWidth: true
                text: L10n.t("feedbackTitle")
                font.pixelSize: Theme.titleSize
                font.bold: true
                color: Theme.textPrimary
            }
            ToolButton {
                objectName: "feedbackCreateButton"
                Accessible.name: L10n.t("feedbackCreate")
                onClicked: page.openDrawer()
                contentItem: RowLayout {
                    spacing: 6
                    Icon { glyph: "add"; size: 18; color: createLabel.color }
                    Text {
                        id: createLabel

                        text: L10n.t("feedbackCreate")
                        font.pixelSize: Theme.bodySize
                        color: Theme.accentText
                    }
                }
            }
        }

        ProgressRing {
            objectName: "feedbackLoading"
            Layout.alignment: Qt.AlignHCenter
            visible: feedback.isLoading
        }

        ColumnLayout {
            objectName: "feedbackEmpty"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 80
            visible: !feedback.isLoading && feedback.reports.length === 0
            spacing: 12

            Icon {
                Layout.alignment: Qt.AlignHCenter
                glyph: "feedback"
                size: 64
                color: Theme.textSecondary
            }
            Text {
                text: L10n.t("feedbackEmpty")
                font.pixelSize: Theme.bodySize
                color: Theme.textSecondary
            }
        }

        ListView {
            objectName: "feedbackList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !feedback.isLoading && feedback.reports.length > 0
            clip: true
            spacing: 8
            model: feedback.reports
            ScrollBar.vertical: ScrollBar {}

            delegate: FeedbackReportCard {
                width: ListView.view.width
                onOpened: page.openReport(modelData.id)
                onDeleteRequested: page.confirmDelete(modelData.id)
            }
        }

        Item {
            Layout.fillHeight: true
            visible: feedback.isLoading || feedback.reports.length === 0
        }
    }

    FeedbackCreateDrawer {
        id: drawer

        anchors.fill: parent
        onSubmitted: feedback.reload(true)
    }

    // The thread opens as a page of its own over the whole window, the shell's bars included.
    Loader {
        objectName: "feedbackDetailLoader"
        parent: page.Window.contentItem ?? page
        anchors.fill: parent
        z: 1
        active: page.openedReportId !== null
        sourceComponent: FeedbackDetailPage {
            reportId: page.openedReportId
            onClosed: page.closeReport()
        }
    }
}
