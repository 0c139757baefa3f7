#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace quillmarsh::platform {

// A hotkey that cannot be registered: unknown key or modifier, taken by another program, or no
// hotkey service on this desktop.
class HotkeyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One key chord: a physical key by its USB HID usage code (usage page 7 in the upper 16 bits,
// or the bare usage id) and the modifier names "alt", "capsLock", "control", "fn", "meta", "shift".
struct HotkeyChord {
    quint32 usageCode = 0;
    QStringList modifiers;
};

// System-wide hotkeys that work while the program is in the background. On Linux they are key
// grabs on the X server's root window over a connection of their own; NumLock and CapsLock do
// not change whether a chord matches. Without an X server (a Wayland session) the service is
// unavailable and every registration raises HotkeyError.
class GlobalHotkeys : public QObject {
public:
    using Handler = std::function<void()>;

    static GlobalHotkeys &instance();
    ~GlobalHotkeys() override;

    bool isAvailable();
    // Registers the chord under the identifier, replacing what the identifier held before.
    void registerHotkey(const QString &identifier, const HotkeyChord &chord, Handler handler);
    // Unregisters; an unknown identifier is no error.
    void unregisterHotkey(const QString &identifier);

    // The X key code of a HID usage code (evdev code + 8), 0 for a key without one.
    static quint8 xKeycodeOfUsage(quint32 usageCode);
    // The keyboard usage id (without its page) of an X key code, nothing for a key without one.
    static std::optional<quint32> usageOfXKeycode(quint32 keycode);

private:
    GlobalHotkeys();
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

} // namespace quillmarsh::platform
