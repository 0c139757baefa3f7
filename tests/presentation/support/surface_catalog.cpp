#include "presentation/support/surface_catalog.h"

namespace quillmarsh::test {

namespace {

const QString kGalleries = QStringLiteral("tests/presentation/surfaces/");

Surface navigation(const QString &mode, bool overlayOpen = false) {
    return {"navigation-" + mode + (overlayOpen ? "-open" : ""),
            kGalleries + "NavigationGallery.qml",
            {1296, 729},
            {{"mode", mode}, {"overlayOpen", overlayOpen}}};
}

Surface ruleWizard(const QString &name, int step, const QVariantMap &extra = {}) {
    QVariantMap properties = extra;
    properties.insert("step", step);
    return {"rule-wizard-" + name, kGalleries + "RuleWizardGallery.qml", {1296, 860}, properties};
}

} // namespace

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
        {"title-bar", kGalleries + "TitleBarGallery.qml", {1296, 120}, {}},
        {"shell", kGalleries + "ShellGallery.qml", {1296, 729}, {}},
        {"rule-workspace-rules", kGalleries + "RuleWorkspaceGallery.qml", {1296, 729}, {{"tab", 0}}},
        {"rule-workspace-conditions", kGalleries + "RuleWorkspaceGallery.qml", {1296, 729}, {{"tab", 1}}},
        {"rule-workspace-actions", kGalleries + "RuleWorkspaceGallery.qml", {1296, 729}, {{"tab", 2}}},
        {"rule-workspace-folders", kGalleries + "RuleWorkspaceGallery.qml", {1296, 729}, {{"tab", 3}}},
        ruleWizard("scope", 0),
        ruleWizard("calendar", 0, {{"calendar", true}}),
        ruleWizard("conditions", 1),
        ruleWizard("actions-blocked", 2, {{"blocked", true}}),
        ruleWizard("settings", 3),
        ruleWizard("result", 3, {{"result", true}}),
    };
}

} // namespace quillmarsh::test
