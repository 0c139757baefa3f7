import QtQuick
import Quillmarsh

// The main window content: the title bar, the navigation view over the pages (its selection and
// display mode kept by the interface preferences; a stored index outside the nine items shows
// the account) and the status bar. After its first frame it checks for an update (offering it
// in the update dialog) and for a feedback reply.
Item {
    id: shell

    objectName: "mainShell"

    readonly property var user: Root.userViewModel
    readonly property int accountIndex: 6

    CustomTitleBar {
        id: titleBar

        anchors.left: parent.left
        anchors.right: parent.right
    }

    ShellStartChecks {
        user: shell.user
        onUpdateChecked: statusBar.status.reread()
        onUpdateOffered: updateDialog.createObject(shell).open()
    }

    Component {
        id: updateDialog

        UpdateDialog {}
    }

    StatusBar {
        id: statusBar

        objectName: "statusBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        infoBar: shellInfoBar
    }

    InfoBar {
        id: shellInfoBar

        objectName: "shellInfoBar"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: statusBar.top
        anchors.bottomMargin: 12
        z: 1
        visible: false
    }

    NavigationView {
        id: navigation

        objectName: "shellNavigation"
        anchors.top: titleBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: statusBar.top
        displayMode: ThemeManager.paneDisplayMode
        openPaneLength: ThemeManager.paneWidth
        selectedIndex: ThemeManager.selectedIndex >= 0 && ThemeManager.selectedIndex <= 8
                       ? ThemeManager.selectedIndex : shell.accountIndex
        items: [
            {title: L10n.t("dashboard"), glyph: "home", objectName: "navDashboard"},
            {title: L10n.t("tempStorage"), glyph: "package", objectName: "navTempStorage"},
            {title: L10n.t("ruleEngine"), glyph: "sort", objectName: "navRuleEngine"},
            {title: L10n.t("runLog"), glyph: "history", objectName: "navRunLog"},
            {title: L10n.t("agentIntegration"), glyph: "robot", objectName: "navAgent"},
            {title: L10n.t("announcement"), glyph: "megaphone", objectName: "navAnnouncement"}
        ]
        footerItems: [
            {title: shell.user.isLoggedIn ? "UID: " + shell.user.userId : L10n.t("accountLogin"),
             glyph: "contact", objectName: "navAccount"},
            {title: L10n.t("feedback"), glyph: "feedback", badge: ThemeManager.feedbackHasReply,
             objectName: "navFeedback"},
            {title: L10n.t("appSettings"), glyph: "settings", objectName: "navSettings"}
        ]
        onItemInvoked: index => {
            ThemeManager.selectedIndex = index
            if (index === shell.accountIndex && shell.user.isLoggedIn)
                shell.user.refreshUserInfoQml()
        }
        onDisplayModeRequested: mode => ThemeManager.paneDisplayMode = mode

        DashboardPage {}
        TempStoragePage {}
        RuleEngineShellPage { ruleViewModel: Root.ruleViewModel; userViewModel: Root.userViewModel }
        RunLogPage {}
        AgentIntegrationPage {}
        AnnouncementPage {}
        AccountPage { user: shell.user }
        FeedbackPage { signedIn: shell.user.isLoggedIn }
        AppSettingsPage {}
    }
}
