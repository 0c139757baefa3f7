/*
 * Catalogues the states of the interface to be shown, each as a Surface with a name, a gallery QML
 * file, a size, the properties given to that gallery and, where needed, setUp and tearDown
 * functions. Small builders make the families that share a gallery, and wrappers add the functions
 * that sign a user in, start a storage task or make the cloud fail. Those functions change state
 * shared by the whole process, so each setUp is paired with a tearDown that undoes it. Building
 * the list runs none of them; they act only when called.
 */
#include "presentation/support/surface_catalog.h"

#include "local_cloud_server.h"
#include "presentation/shell/update_dialog_state.h"
#include "presentation/support/page_roots.h"
#include "presentation/support/surface_session.h"
#include "services/cloud/update_download_service.h"

#include <QDateTime>
#include <QJSEngine>

namespace quillmarsh::test {

namespace {

// Relative to the source tree. File names are appended directly, so the closing slash is needed.
const QString kGalleries = QStringLiteral("tests/presentation/surfaces/");

Surface navigation(const QString &mode, bool overlayOpen = false) {
    // The suffix keeps the two variants of a mode apart: "minimal" gives navigation-minimal, and
    // with the overlay open navigation-minimal-open.
    return {"navigation-" + mode + (overlayOpen ? "-open" : ""),
            kGalleries + "NavigationGallery.qml",
            {1296, 729},
            {{"mode", mode}, {"overlayOpen", overlayOpen}}};
}

// The name is separate from the step because several surfaces show the same step: "conditions" and
// "conditions-editing" are both step 1.
Surface ruleWizard(const QString &name, int step, const QVariantMap &extra = {}) {
    QVariantMap properties = extra;
    // Inserted after the extras are copied, so the step argument wins over a "step" among them.
    // The "result" surface ends up with result true and step 3.
    properties.insert("step", step);
    return {"rule-wizard-" + name, kGalleries + "RuleWizardGallery.qml", {1296, 860}, properties};
}

Surface ruleEditor(const QString &page) {
    // The page serves both as the end of the name and as the property that picks what the gallery
    // shows: "action-move" gives rule-editor-action-move. A misspelt page would therefore still
    // make a surface with a plausible name.
    return {"rule-editor-" + page, kGalleries + "RuleEditorsGallery.qml", {1296, 860}, {{"page", page}}};
}

Surface announcements(const QString &shown) {
    // The state named by shown comes from the gallery property alone; only the failed state below
    // also needs the cloud to play along.
    return {"announcements-" + shown, kGalleries + "AnnouncementGallery.qml", {1100, 700}, {{"shown", shown}}};
}

// The announcements page while the cloud answers every fetch with a server error.
Surface failedAnnouncements() {
    Surface surface = announcements("failed");
    // The cloud is reached inside the function, not while the list is built, so listing the
    // surfaces neither starts the server nor adds the fault.
    surface.setUp = [] {
        // With times at -1 the fault does not wear off after a number of answers, so it holds
        // until tearDown clears it.
        localcloud::PathFault unavailable{.status = 503, .message = QStringLiteral("Service unavailable"), .times = -1};
        pageCloud().addFault(QStringLiteral("/api/v1/announcements"), unavailable);
    };
    // The server is shared by the process: a fault left behind would also meet the surfaces after
    // this one, beginning with announcements("loading").
    surface.tearDown = [] { pageCloud().clearFaults(); };
    return surface;
}

// The surface as a user signed in through the stand-in of the cloud meets it.
Surface signedIn(Surface surface) {
    // Replaces whatever setUp and tearDown the surface had, so a surface with functions of its own
    // cannot be wrapped. That is why runningStorage signs in by itself.
    surface.setUp = signInSurfaceUser;
    surface.tearDown = signOutSurfaceUser;
    return surface;
}

// The temporary storage page while a task runs: "active" or "ending" (its end dialog open).
Surface runningStorage(const QString &shown) {
    Surface surface{"temp-storage-" + shown, kGalleries + "TempStorageGallery.qml", {1100, 900}, {{"shown", shown}}};
    // The sign-in comes first, so that the task starts with the user already there.
    surface.setUp = [] {
        signInSurfaceUser();
        startStorageTask();
    };
    // Undone in the reverse order: the task ends while its user is still signed in.
    surface.tearDown = [] {
        endStorageTask();
        signOutSurfaceUser();
    };
    return surface;
}

Surface feedback(const QString &shown) {
    // No user is signed in for these, not even for the list or the detail; the gallery gets only
    // the shown property to tell the states apart.
    return {"feedback-" + shown, kGalleries + "FeedbackGallery.qml", {1100, 720}, {{"shown", shown}}};
}

Surface account(const QString &shown) {
    // As with feedback, "full", "bare" and "signedOut" differ only in the property, not in who is
    // really signed in.
    return {"account-" + shown, kGalleries + "AccountGallery.qml", {1100, 760}, {{"shown", shown}}};
}

// An offer of a newer version with release notes in both languages; it is only looked at, so its
// download service has no key and never fetches.
QObject *updateOffer() {
    // Made once and never freed: each gallery's engine only borrows it.
    static UpdateDialogState *offer = [] {
        // Handed to the dialog state by reference and never deleted, so it stays valid for as long
        // as the state does.
        auto *downloads = new UpdateDownloadService(QString());
        VersionInfo info;
        info.latestVersion = QStringLiteral("2.1.0");
        // 1 << 30 is 1073741824, which still fits a 32-bit signed integer and lies far above
        // ordinary build numbers, so the offer keeps counting as newer while the program's own
        // build number grows.
        info.latestBuild = 1 << 30;
        info.changelogZh = QStringLiteral("- 规则运行更快\n- 修复深色模式下的对比度\n- 新增临时存储快捷键");
        info.changelogEn = QStringLiteral("- Faster rule runs\n- Contrast fixes in dark mode\n- A hotkey for temporary storage");
        // A fixed local time instead of the current one, so the release date shown does not change
        // with the day of the run.
        info.releaseDate = DateTime::fromQDateTime(QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
        auto *made = new UpdateDialogState(info, *downloads);
        // The object has no parent, and a QML engine may otherwise take ownership of such an
        // object and delete it. The next gallery to show the offer would then be left with a
        // dangling pointer.
        QJSEngine::setObjectOwnership(made, QJSEngine::CppOwnership);
        return made;
    }();
    return offer;
}

} // namespace

// The order counts: the last surface empties the run log that run-log, run-log-filtered and others
// may show, so new entries go before it. Names have to tell apart surfaces that are otherwise
// equal: rule-editor-condition-template and its -cards twin share gallery, size and page and
// differ only in the signed-in user, as do shell and shell-signed-in. In the workspace entries tab
// counts from 0: rules, conditions, actions, folders, file types, protection. Each call builds a
// new list, but the update offer in it is the same object every time.
QList<Surface> allSurfaces() {
    return {
        {"controls", kGalleries + "KitGallery.qml", {1296, 860}, {}},
        {"confirm-dialog", kGalleries + "ConfirmGallery.qml", {900, 600}, {{"stateful", false}}},
        {"confirm-dialog-stateful", kGalleries + "ConfirmGallery.qml", {900, 600}, {{"stateful", true}}},
        navigation("expanded"),
        navigation("compact"),
        navigation("minimal"),
        navigation("minimal", true),
        navigation("top"),
        {"loading-screen", kGalleries + "LoadingGallery.qml", {1296, 729}, {}},
        {"store-wait-screen", kGalleries + "StoreWaitGallery.qml", {1296, 729}, {}},
        {"title-bar", kGalleries + "TitleBarGallery.qml", {1296, 120}, {}},
        {"shell", kGalleries + "ShellGallery.qml", {1296, 729}, {}},
        {"update-dialog", kGalleries + "UpdateDialogGallery.qml", {900, 600},
         {{"offer", QVariant::fromValue(updateOffer())}}},
        {"rule-workspace-rules", kGalleries + "RuleWorkspaceGallery.qml", {1296, 729}, {{"tab", 0}}},
        {"rule-workspace-conditions", kGalleries + "RuleWorkspaceGallery.qml", {1296, 729}, {{"tab", 1}}},
        {"rule-workspace-actions", kGalleries + "RuleWorkspaceGallery.qml", {1296, 729}, {{"tab", 2}}},
        {"rule-workspace-folders", kGalleries + "RuleWorkspaceGallery.qml", {1296, 729}, {{"tab", 3}}},
        {"rule-workspace-file-types", kGalleries + "RuleWorkspaceGallery.qml", {1296, 729}, {{"tab", 4}}},
        {"rule-workspace-protection", kGalleries + "RuleWorkspaceGallery.qml", {1296, 729}, {{"tab", 5}}},
        {"rule-workspace-protection-wizard", kGalleries + "RuleWorkspaceGallery.qml", {1296, 729},
         {{"tab", 5}, {"protectionWizard", true}}},
        {"rule-workspace-group-editor", kGalleries + "RuleWorkspaceGallery.qml", {1296, 729},
         {{"tab", 4}, {"groupEditor", true}}},
        {"rule-workspace-run-cycle-warning", kGalleries + "RuleWorkspaceGallery.qml", {1296, 729},
         {{"tab", 0}, {"manualRun", "cycle"}}},
        {"rule-workspace-run-confirm", kGalleries + "RuleWorkspaceGallery.qml", {1296, 729},
         {{"tab", 0}, {"manualRun", "confirm"}}},
        {"rule-workspace-run-progress", kGalleries + "RuleWorkspaceGallery.qml", {1296, 729},
         {{"tab", 0}, {"manualRun", "progress"}}},
        {"rule-workspace-run-result", kGalleries + "RuleWorkspaceGallery.qml", {1296, 729},
         {{"tab", 0}, {"manualRun", "result"}}},
        {"rule-workspace-incomplete-notice", kGalleries + "RuleWorkspaceGallery.qml", {1296, 729},
         {{"tab", 1}, {"incompleteNotice", true}}},
        // As a guest meets the cloud (it asks for a sign-in), and as a signed-in user with nothing
        // stored there yet.
        {"rule-workspace-cloud-manage", kGalleries + "RuleWorkspaceGallery.qml", {1296, 729},
         {{"tab", 4}, {"cloudDrawer", "manage"}}},
        signedIn({"rule-workspace-cloud-select", kGalleries + "RuleWorkspaceGallery.qml", {1296, 729},
                  {{"tab", 5}, {"cloudDrawer", "select"}}}),
        ruleWizard("scope", 0),
        ruleWizard("calendar", 0, {{"calendar", true}}),
        ruleWizard("conditions", 1),
        ruleWizard("actions-blocked", 2, {{"blocked", true}}),
        ruleWizard("settings", 3),
        ruleWizard("result", 3, {{"result", true}}),
        ruleWizard("conditions-editing", 1, {{"editing", true}}),
        ruleEditor("condition-types"),
        ruleEditor("condition-ext"),
        ruleEditor("condition-size"),
        ruleEditor("condition-time"),
        ruleEditor("condition-keyword"),
        ruleEditor("condition-attributes"),
        ruleEditor("condition-regex"),
        ruleEditor("condition-exclude"),
        ruleEditor("condition-template"),
        ruleEditor("action-types"),
        ruleEditor("action-move"),
        ruleEditor("action-rename"),
        ruleEditor("action-folder"),
        ruleEditor("action-unzip"),
        ruleEditor("action-unzip-advanced"),
        ruleEditor("action-compress"),
        ruleEditor("action-delete"),
        ruleEditor("action-attributes"),
        ruleEditor("action-template"),
        ruleEditor("condition-operators"),
        {"settings-page", kGalleries + "SettingsGallery.qml", {1100, 1300}, {}},
        {"agent-page", kGalleries + "AgentGallery.qml", {1100, 1150}, {}},
        announcements("cards"),
        announcements("list"),
        announcements("empty"),
        failedAnnouncements(),
        announcements("loading"),
        feedback("list"),
        feedback("empty"),
        feedback("signedOut"),
        feedback("drawer"),
        feedback("detail"),
        account("full"),
        account("bare"),
        account("signedOut"),
        {"login-page", kGalleries + "LoginGallery.qml", {1000, 700}, {}},
        {"login-page-ready", kGalleries + "LoginGallery.qml", {1000, 700},
         {{"ticked", true}, {"error", QStringLiteral("登录失败，请重试")}}},
        {"wechat-login", kGalleries + "WechatGallery.qml", {1000, 700}, {}},
        {"wechat-login-retried", kGalleries + "WechatGallery.qml", {1000, 700}, {{"retried", true}}},
        {"wechat-login-sandbox", kGalleries + "WechatGallery.qml", {1000, 700}, {{"sandbox", true}}},
        {"run-log", kGalleries + "RunLogGallery.qml", {1100, 680}, {}},
        {"run-log-filtered", kGalleries + "RunLogGallery.qml", {1100, 680}, {{"shown", "filtered"}}},
        {"dashboard", kGalleries + "DashboardGallery.qml", {1100, 760}, {}},
        {"temp-storage", kGalleries + "TempStorageGallery.qml", {1100, 900}, {}},
        {"template-wizard-condition", kGalleries + "TemplateWizardGallery.qml", {1296, 760}, {{"kind", "condition"}}},
        {"template-wizard-action", kGalleries + "TemplateWizardGallery.qml", {1296, 760}, {{"kind", "action"}}},
        {"rule-workspace-cloud-rules", kGalleries + "WorkspaceSamplesGallery.qml", {1296, 729},
         {{"tab", 0}, {"shown", "cloud"}, {"dataType", "rule_template"}}},
        {"rule-workspace-cloud-groups", kGalleries + "WorkspaceSamplesGallery.qml", {1296, 729},
         {{"tab", 4}, {"shown", "cloud"}, {"dataType", "file_type_group"}}},
        {"rule-workspace-cloud-conditions-select", kGalleries + "WorkspaceSamplesGallery.qml", {1296, 729},
         {{"tab", 1}, {"shown", "cloud"}, {"dataType", "condition_template"}, {"selectMode", true}}},
        {"rule-workspace-cloud-dirs", kGalleries + "WorkspaceSamplesGallery.qml", {1296, 729},
         {{"tab", 3}, {"shown", "cloud"}, {"dataType", "common_dir"}}},
        {"rule-workspace-cloud-protection-select", kGalleries + "WorkspaceSamplesGallery.qml", {1296, 729},
         {{"tab", 5}, {"shown", "cloud"}, {"dataType", "watchdog_user_rule"}, {"selectMode", true}}},
        {"rule-workspace-group-picker", kGalleries + "WorkspaceSamplesGallery.qml", {1296, 729},
         {{"tab", 4}, {"shown", "picker"}}},
        signedIn({"shell-signed-in", kGalleries + "ShellGallery.qml", {1296, 729}, {}}),
        signedIn({"rule-editor-condition-template-cards", kGalleries + "RuleEditorsGallery.qml", {1296, 860},
                  {{"page", "condition-template"}}}),
        signedIn({"rule-editor-action-template-cards", kGalleries + "RuleEditorsGallery.qml", {1296, 860},
                  {{"page", "action-template"}}}),
        runningStorage("active"),
        runningStorage("ending"),
        // Clears the run log for the rest of the run: last.
        {"run-log-empty", kGalleries + "RunLogGallery.qml", {1100, 680}, {{"shown", "empty"}}},
    };
}

} // namespace quillmarsh::test
