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

Surface announcements(const QString &shown) {
    return {"announcements-" + shown, kGalleries + "AnnouncementGallery.qml", {1100, 700}, {{"shown", shown}}};
}

Surface feedback(const QString &shown) {
    return {"feedback-" + shown, kGalleries + "FeedbackGallery.qml", {1100, 720}, {{"shown", shown}}};
}

Surface account(const QString &shown) {
    return {"account-" + shown, kGalleries + "AccountGallery.qml", {1100, 760}, {{"shown", shown}}};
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
        {"settings-page", kGalleries + "SettingsGallery.qml", {1100, 1300}, {}},
        {"agent-page", kGalleries + "AgentGallery.qml", {1100, 1150}, {}},
        announcements("cards"),
        announcements("empty"),
        announcements("failed"),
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
    };
}

} // namespace quillmarsh::test
