import QtQuick
import Quillmarsh

GalleryRoot {
    id: root

    required property string mode
    required property bool overlayOpen
    property int selected: 7

    NavigationView {
        id: navigation

        anchors.fill: parent
        displayMode: root.mode
        openPaneLength: 180
        selectedIndex: root.selected
        items: [
            {title: L10n.t("dashboard"), glyph: "home", objectName: "navDashboard"},
            {title: L10n.t("tempStorage"), glyph: "package", objectName: "navTempStorage"},
            {title: L10n.t("ruleEngine"), glyph: "sort", objectName: "navRuleEngine"},
            {title: L10n.t("runLog"), glyph: "history", objectName: "navRunLog"},
            {title: L10n.t("agentIntegration"), glyph: "robot", objectName: "navAgent"},
            {title: L10n.t("announcement"), glyph: "megaphone", objectName: "navAnnouncement"}
        ]
        footerItems: [
            {title: "UID: 42", glyph: "contact", objectName: "navAccount"},
            {title: L10n.t("feedback"), glyph: "feedback", badge: true, objectName: "navFeedback"},
            {title: L10n.t("appSettings"), glyph: "settings", objectName: "navSettings"}
        ]
        onItemInvoked: index => root.selected = index
        Component.onCompleted: {
            if (root.overlayOpen)
                togglePane()
        }

        PageLabel { key: "dashboard" }
        PageLabel { key: "tempStorage" }
        PageLabel { key: "ruleEngine" }
        PageLabel { key: "runLog" }
        PageLabel { key: "agentIntegration" }
        PageLabel { key: "announcement" }
        PageLabel { key: "accountLogin" }
        PageLabel { key: "feedback" }
        PageLabel { key: "appSettings" }
    }

    component PageLabel: Text {
        required property string key

        text: L10n.t(key)
        font.pixelSize: Theme.titleSize
        color: Theme.textPrimary
        padding: 24
    }
}
