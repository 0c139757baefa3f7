/*
 * Exercises the interface's link to a QML engine. One test runs a broken snippet in a bare engine
 * and follows its warning to the sink passed to attachInterface; the other loads a real surface
 * and looks up texts through its root object, whose language follows the ThemeManager singleton.
 */
#include "l10n/app_localizations.h"
#include "presentation/support/interface_test_environment.h"
#include "presentation/support/surface_host.h"
#include "presentation/theme/theme_manager.h"
#include "presentation/ui_module.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQmlEngine>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace {

TEST(InterfaceModule, HandsTheEnginesQmlWarningsWithTheirPlaceToTheSink) {
    // Declared before the engine, so it is destroyed later and the sink's reference stays valid
    // while the engine lives.
    QList<QQmlError> received;
    QQmlEngine engine;
    attachInterface(engine, [&](const QQmlError &warning) { received.append(warning); });
    QQmlComponent component(&engine);
    // The text is the source, so the path need not exist; it only names the place in the warning.
    component.setData("import QtQuick\nItem { width: noSuchName.width }", QUrl::fromLocalFile("/nowhere/Broken.qml"));
    std::unique_ptr<QObject> item(component.create());
    ASSERT_TRUE(item) << component.errorString().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received.first().url(), QUrl::fromLocalFile("/nowhere/Broken.qml"));
    EXPECT_EQ(received.first().line(), 2);
    EXPECT_TRUE(received.first().description().contains("noSuchName")) << received.first().toString().toStdString();
}

TEST(InterfaceModule, AnObjectOfTheInterfaceGetsItsLanguage) {
    applyLook({"light", "en_US"});
    SurfaceHost host({800, 600});
    ASSERT_TRUE(host.load(QUrl::fromLocalFile(sourcePath("tests/presentation/surfaces/KitGallery.qml"))));
    const std::optional<AppLocalizations> found = AppLocalizations::of(host.root());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->languageCode(), "en");
    EXPECT_EQ(AppLocalizationsExtension::t(host.root(), "cancel"), "Cancel");
    // Changed with the surface already loaded: the next lookup has to give the new language
    // without a reload.
    ThemeManager::instance().setLocale(AppLocale{"zh", "CN"});
    EXPECT_EQ(AppLocalizationsExtension::t(host.root(), "cancel"), "取消");
}

} // namespace
