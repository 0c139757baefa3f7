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
        {"run-log", kGalleries + "RunLogGallery.qml", {1100, 680}, {}},
        {"dashboard", kGalleries + "DashboardGallery.qml", {1100, 760}, {}},
        {"temp-storage", kGalleries + "TempStorageGallery.qml", {1100, 900}, {}},
    };
}

} // namespace quillmarsh::test
