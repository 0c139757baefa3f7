import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillmarsh

// The announcements of the user's region, one Markdown card at a time, loaded again each time the
// page opens and all marked read when they are loaded.
Item {
    id: page

    property bool loadOnStart: true
    readonly property AnnouncementPageModel model: announcements

    objectName: "announcementPage"

    AnnouncementPageModel { id: announcements }

    PageVisit {
        onStarted: {
            if (page.loadOnStart)
                announcements.reload()
        }
    }

    component Strip: Item {
        id: strip

        property bool present
        property string glyph
        property bool dividerAtRight
        signal activated

        Layout.preferredWidth: 40
        Layout.fillHeight: true

        AbstractButton {
            id: stripButton

            objectName: strip.objectName + "Button"
            anchors.fill: parent
            visible: strip.present
            Accessible.name: strip.glyph
            hoverEnabled: true
            onClicked: strip.activated()

            background: Rectangle {
                color: stripButton.hovered ? Theme.subtleFill : "transparent"

                Rectangle {
                    x: strip.dividerAtRight ? parent.width - width : 0
                    width: 0.5
                    height: parent.height
                    color: Theme.divider
                }
            }
            contentItem: Icon {
                glyph: strip.glyph
                size: 24
                // At full strength: at half it read about 2:1 on the page.
                color: stripButton.hovered ? Theme.accentText : Theme.textSecondary
            }
        }
    }

    ColumnLayout {
        objectName: "announcementLoading"
        anchors.centerIn: parent
        visible: announcements.isLoading
        spacing: 12

        ProgressRing { Layout.alignment: Qt.AlignHCenter }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: L10n.t("loading")
            font.pixelSize: Theme.bodySize
            color: Theme.textSecondary
        }
    }

    ColumnLayout {
        objectName: "announcementError"
        anchors.centerIn: parent
        width: Math.min(page.width - 48, 480)
        visible: !announcements.isLoading && announcements.errorMessage.length > 0
        spacing: 12

        Icon {
            Layout.alignment: Qt.AlignHCenter
            glyph: "error"
            size: 48
            color: Theme.danger
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: L10n.t("loadFailed")
            font.pixelSize: Theme.subtitleSize
            font.bold: true
            color: Theme.textPrimary
        }
        Text {
            objectName: "announcementErrorText"
            Layout.fillWidth: true
            text: announcements.errorMessage
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: Theme.bodySize
            color: Theme.textSecondary
        }
        GradientFilledButton {
            objectName: "announcementRetry"
            Layout.alignment: Qt.AlignHCenter
            outlined: true
            text: L10n.t("retry")
            handler: () => announcements.reload()
        }
    }

    ColumnLayout {
        objectName: "announcementEmpty"
        anchors.centerIn: parent
        visible: !announcements.isLoading && announcements.errorMessage.length === 0 && announcements.count === 0
        spacing: 10

        Icon {
            Layout.alignment: Qt.AlignHCenter
            glyph: "megaphone"
            size: 64
            color: Theme.textSecondary
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: L10n.t("noAnnouncements")
            font.pixelSize: Theme.subtitleSize
            font.bold: true
            color: Theme.textPrimary
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: L10n.t("announcementPlaceholder")
            font.pixelSize: Theme.bodySize
            color: Theme.textSecondary
        }
    }

    RowLayout {
        objectName: "announcementCard"
        anchors.fill: parent
        anchors.margins: 16
        visible: !announcements.isLoading && announcements.errorMessage.length === 0 && announcements.count > 0
        spacing: 0

        Strip {
            objectName: "previousAnnouncement"
            present: announcements.hasPrevious
            glyph: "chevronLeft"
            dividerAtRight: true
            onActivated: announcements.previous()
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                // Every card is here; the shown one fades in while the one before fades out.
                Repeater {
                    model: announcements.count

                    ScrollView {
                        id: card

                        required property int index

                        anchors.fill: parent
                        opacity: index === announcements.currentIndex ? 1 : 0
                        visible: opacity > 0
                        contentWidth: availableWidth
                        clip: true

                        Behavior on opacity { NumberAnimation { duration: 300 } }

                        Text {
                            objectName: "announcementContent" + card.index
                            width: card.availableWidth
                            padding: 20
                            text: announcements.renderMarkdown(announcements.contentAt(card.index),
                                                               Theme.textPrimary, Theme.textSecondary,
                                                               Theme.accentText, Theme.dark)
                            textFormat: Text.RichText
                            wrapMode: Text.Wrap
                            color: Theme.textPrimary
                            onLinkActivated: link => announcements.openLink(link)

                            HoverHandler {
                                cursorShape: parent.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.ArrowCursor
                            }
                        }
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 40
                color: Theme.subtleFill

                Text {
                    objectName: "announcementDate"
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: L10n.t("publishTime", {date: announcements.currentDate})
                    font.pixelSize: Theme.captionSize
                    color: Theme.textSecondary
                }
                Text {
                    objectName: "announcementPosition"
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: announcements.positionText
                    font.pixelSize: Theme.captionSize
                    font.bold: true
                    color: Theme.textPrimary
                }
            }
        }

        Strip {
            objectName: "nextAnnouncement"
            present: announcements.hasNext
            glyph: "chevronRight"
            dividerAtRight: false
            onActivated: announcements.next()
        }
    }
}
