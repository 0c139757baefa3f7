// The temporary storage hotkey on a virtual X server, and its notification on the test's bus.
#include "temp_storage_fixture.h"

#include "platform/desktop_notifications.h"
#include "platform/global_hotkeys.h"
#include "presentation/theme/theme_manager.h"

#include <QDBusConnection>
#include <QProcess>
#include <QVariantMap>

#include <xcb/xcb.h>

using namespace quillmarsh;

namespace {

// The desktop's notification server as the program sees it on the session bus.
class NotificationListener : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Filled in step with summaries: entry n of both lists comes from the same call.
    QStringList bodies;
    QStringList summaries;

public Q_SLOTS:
    // Name and parameter types must stay as they are, since Qt derives the D-Bus signature from
    // them and a call that does not match would not reach the slot. The id returned is the count
    // after appending, so the first is 1; the specification does not allow 0.
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int) {
        summaries.append(summary);
        bodies.append(body);
        return uint(bodies.size());
    }
};

// Adds a notification server of the test's own to the signed-in user, so that what the desktop
// would show can be compared.
class TempStorageHotkeyTest : public test::TempStorageFixture {
protected:
    void SetUp() override {
        TempStorageFixture::SetUp();
        // A named connection apart from the default one, so the server is a separate peer on the
        // bus.
        listenerBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("listener")));
        // The object is exported before the name is taken, so whoever sees the name can already
        // call it.
        ASSERT_TRUE(listenerBus->registerObject(QStringLiteral("/org/freedesktop/Notifications"), &listener,
                                                QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(listenerBus->registerService(QStringLiteral("org.freedesktop.Notifications")));
        test::awaitTask(platform::DesktopNotifications::setup(QStringLiteral("Quillmarsh")));
        // The first test compares Chinese texts, so the language must not depend on the machine or
        // on an earlier test.
        ThemeManager::instance().setLocale(AppLocale::parse(QStringLiteral("zh_CN")));
    }

    void TearDown() override {
        ThemeManager::instance().setLocale(std::nullopt);
        listenerBus->unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        listenerBus->unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        // Connecting again under a name still in use would return the old connection, so the next
        // test needs this one dropped.
        QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
        TempStorageFixture::TearDown();
    }

    // The chord goes through the X server like a real key press. A failed assertion here leaves
    // only this helper, not the test that called it.
    static void press(const QString &keys) {
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}), 0);
    }

    NotificationListener listener;
    std::unique_ptr<QDBusConnection> listenerBus;
};

TEST_F(TempStorageHotkeyTest, TheHotkeyTogglesTheModeOnceThePageGaveItsContext) {
    ASSERT_TRUE(service().hotkeyAvailable());
    TempStorageHotKey hotKey;
    hotKey.identifier = QStringLiteral("temp-storage");
    // Usage codes follow the alphabet: A is 0x04 in the last byte, T comes 19 letters later, and 4
    // + 19 = 23 = 0x17.
    hotKey.usageCode = 0x00070017; // T
    hotKey.modifiers = {QStringLiteral("alt"), QStringLiteral("control")};
    test::awaitTask(service().setHotkey(hotKey));

    press(QStringLiteral("ctrl+alt+t"));
    // The condition is never true, so this runs the event loop for the full time and gives an
    // unwanted toggle the chance to show itself.
    test::waitUntil([] { return false; }, 1000);
    EXPECT_FALSE(service().isActive()); // no context yet

    service().setHotkeyContext(rules.get(), user.get());
    press(QStringLiteral("ctrl+alt+t"));
    EXPECT_TRUE(test::waitUntil([] { return service().isActive(); }));
    // The notification arrives over the bus some time after the mode changes, so it is waited for
    // before the lists are read.
    EXPECT_TRUE(test::waitUntil([&] { return listener.bodies.size() == 1; }));
    EXPECT_EQ(listener.summaries.value(0), QStringLiteral("Quillmarsh"));
    EXPECT_EQ(listener.bodies.value(0), QStringLiteral("临时收纳已开启"));

    // NumLock on does not change the chord; a press ends the task.
    press(QStringLiteral("Num_Lock"));
    press(QStringLiteral("ctrl+alt+t"));
    EXPECT_TRUE(test::waitUntil([] { return !service().isActive(); }));
    // Turns NumLock off again, as its state belongs to the X server and would stay for later
    // tests.
    press(QStringLiteral("Num_Lock"));
    EXPECT_TRUE(test::waitUntil([&] { return listener.bodies.size() == 2; }));

    test::awaitTask(service().unregisterHotkey());
    // The mode is off at this point, so a hotkey still registered would switch it on.
    press(QStringLiteral("ctrl+alt+t"));
    test::waitUntil([] { return false; }, 1000);
    EXPECT_FALSE(service().isActive());
}

TEST_F(TempStorageHotkeyTest, TheStartAndStopNotificationsSpeakTheWindowsLanguage) {
    const struct {
        const char *locale;
        QStringList bodies;
    } cases[] = {
        {"zh_CN", {QStringLiteral("临时收纳已开启"), QStringLiteral("临时收纳已关闭")}},
        {"en_US", {QStringLiteral("Temp Storage started"), QStringLiteral("Temp Storage stopped")}},
    };
    for (const auto &language : cases) {
        // Without this the count of two would be wrong from the second language on.
        listener.bodies.clear();
        ThemeManager::instance().setLocale(AppLocale::parse(QString::fromLatin1(language.locale)));
        // Toggled directly, without the hotkey: the result is true for the start and false for the
        // stop.
        ASSERT_TRUE(test::awaitTask(service().toggleStorage(rules.get(), user.get())));
        EXPECT_FALSE(test::awaitTask(service().toggleStorage(rules.get(), user.get())));
        EXPECT_TRUE(test::waitUntil([&] { return listener.bodies.size() == 2; })) << language.locale;
        EXPECT_EQ(listener.bodies, language.bodies) << language.locale;
    }
}

TEST_F(TempStorageHotkeyTest, AChordAnotherProgramHoldsIsRefused) {
    EXPECT_EQ(platform::GlobalHotkeys::xKeycodeOfUsage(0x00070004), 38); // A: evdev 30 + 8
    // 0 means that the usage has no X keycode.
    EXPECT_EQ(platform::GlobalHotkeys::xKeycodeOfUsage(0x00070200), 0);
    // The A key does have a keycode, as checked above, so it is the "fn" modifier that gets this
    // chord refused.
    EXPECT_THROW(platform::GlobalHotkeys::instance().registerHotkey(
                     QStringLiteral("fn"), platform::HotkeyChord{0x00070004, {QStringLiteral("fn")}}, [] {}),
                 platform::HotkeyError);

    // Another X client takes Ctrl+U first, as another program would.
    xcb_connection_t *other = xcb_connect(nullptr, nullptr);
    // xcb_connect() never returns null; a failure shows only through this check.
    ASSERT_FALSE(xcb_connection_has_error(other));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    const quint8 keycode = platform::GlobalHotkeys::xKeycodeOfUsage(0x00070018);
    // The check waits for the server's answer and gives null on success, so the grab is surely in
    // place before the program tries its own.
    ASSERT_FALSE(xcb_request_check(other, xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_CONTROL, keycode,
                                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
    // Key and modifier must be the same as in the grab above, because X refuses only the same
    // combination on the same window.
    const platform::HotkeyChord chord{0x00070018, {QStringLiteral("control")}};
    EXPECT_THROW(platform::GlobalHotkeys::instance().registerHotkey(QStringLiteral("u"), chord, [] {}),
                 platform::HotkeyError);
    // Released before the other client goes, so the server has surely let go.
    ASSERT_FALSE(
        xcb_request_check(other, xcb_ungrab_key_checked(other, keycode, root, XCB_MOD_MASK_CONTROL)));
    xcb_disconnect(other);
    // The same identifier and chord now succeed, which shows that the refusal came from the other
    // client and that the failed attempt left nothing behind.
    EXPECT_NO_THROW(platform::GlobalHotkeys::instance().registerHotkey(QStringLiteral("u"), chord, [] {}));
    // The hotkey registry is shared by the process, so the chord is given back for later tests.
    platform::GlobalHotkeys::instance().unregisterHotkey(QStringLiteral("u"));
}

TEST_F(TempStorageHotkeyTest, WithoutANotificationServerTheFallbackShowsIt) {
    // Giving up the name is enough: the bus then has no owner to deliver the call to.
    listenerBus->unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QStringList shown;
    platform::DesktopNotifications::setFallback(
        [&](const QString &, const QString &body) { shown.append(body); });
    test::awaitTask(
        platform::DesktopNotifications::show(QStringLiteral("Quillmarsh"), QStringLiteral("hello")));
    EXPECT_EQ(shown, QStringList{QStringLiteral("hello")});
    // The fallback refers to the local list, so it must be removed before the test returns. With
    // neither server nor fallback, show() has to throw.
    platform::DesktopNotifications::setFallback({});
    EXPECT_THROW(test::awaitTask(
                     platform::DesktopNotifications::show(QStringLiteral("Quillmarsh"), QStringLiteral("x"))),
                 platform::NotificationError);
}

} // namespace

#include "temp_storage_hotkey_xvfb_test.moc"
