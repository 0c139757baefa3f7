/*
 * Registers system-wide hotkeys by grabbing keys on the X server's root window and runs a handler
 * when a grabbed chord is pressed. A chord's modifier names become an X mask and its keyboard
 * usage an X keycode. The connection opens on first need and is kept, and its socket wakes
 * dispatchEvents() through a notifier. Each chord is grabbed once per state of the lock keys, and
 * grabbing, releasing and matching must agree on which modifiers are ignored.
 */
#include "platform/global_hotkeys.h"

#include <QHash>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <array>
#include <cstdlib>
#include <utility>

namespace quillmarsh::platform {

namespace {

// Linux input event codes of the keyboard usages 0x04..0x63 (usage page 7), in usage order;
// 0 where a usage has no key here.
constexpr std::array<quint8, 0x64> kEvdevOfUsage = {
    0,   0,   0,   0,  30, 48, 46, 32, 18,  33,  34,  35,  23,  36,  37,  38,  // 0x00-0x0f
    50,  49,  24,  25, 16, 19, 31, 20, 22,  47,  17,  45,  21,  44,  2,   3,   // 0x10-0x1f
    4,   5,   6,   7,  8,  9,  10, 11, 28,  1,   14,  15,  57,  12,  13,  26,  // 0x20-0x2f
    27,  43,  43,  39, 40, 41, 51, 52, 53,  58,  59,  60,  61,  62,  63,  64,  // 0x30-0x3f
    65,  66,  67,  68, 87, 88, 99, 70, 119, 110, 102, 104, 111, 107, 109, 106, // 0x40-0x4f
    105, 108, 103, 69, 98, 55, 74, 78, 96,  79,  80,  81,  75,  76,  77,  71,  // 0x50-0x5f
    72,  73,  82,  83,                                                         // 0x60-0x63
};

constexpr xcb_keysym_t kNumLockSym = 0xff7f;
// The usage page stands in the upper 16 bits of a usage code.
constexpr quint32 kKeyboardPage = 0x07;

struct Grab {
    xcb_keycode_t keycode = 0;
    uint16_t modifiers = 0;
    GlobalHotkeys::Handler handler;
};

// Combines the names into one mask; control and shift give 4 | 1 = 5. An unknown name throws, so a
// chord is never registered with fewer modifiers than asked.
uint16_t modifierMask(const QStringList &names) {
    uint16_t mask = 0;
    for (const QString &name : names) {
        if (name == QLatin1String("alt")) {
            mask |= XCB_MOD_MASK_1;
        } else if (name == QLatin1String("control")) {
            mask |= XCB_MOD_MASK_CONTROL;
        } else if (name == QLatin1String("shift")) {
            mask |= XCB_MOD_MASK_SHIFT;
        } else if (name == QLatin1String("meta")) {
            mask |= XCB_MOD_MASK_4;
        } else if (name == QLatin1String("capsLock")) {
            mask |= XCB_MOD_MASK_LOCK;
        } else {
            throw HotkeyError("The modifier \"" + name.toStdString() + "\" has no hotkey on this desktop");
        }
    }
    return mask;
}

} // namespace

struct GlobalHotkeys::Connection {
    xcb_connection_t *xcb = nullptr;
    xcb_window_t root = 0;
    // Used when the server's mapping names no modifier for Num Lock.
    uint16_t numLockMask = XCB_MOD_MASK_2;
    std::unique_ptr<QSocketNotifier> notifier;
    QHash<QString, Grab> grabs;

    ~Connection() {
        // The notifier goes before the connection, because disconnecting closes the socket it
        // listens on.
        notifier.reset();
        if (xcb) {
            xcb_disconnect(xcb);
        }
    }

    // The lock modifiers whose state must not change whether a chord matches.
    QList<uint16_t> lockVariants(uint16_t required) const {
        // X matches modifiers exactly, so a chord needs a grab for each lock state. With Num Lock
        // at 16, control (4) is grabbed as 4, 20, 6 and 22. If the chord itself requires Caps
        // Lock, only Num Lock varies.
        QList<uint16_t> variants{0, numLockMask};
        if (!(required & XCB_MOD_MASK_LOCK)) {
            variants << uint16_t(XCB_MOD_MASK_LOCK) << uint16_t(numLockMask | XCB_MOD_MASK_LOCK);
        }
        return variants;
    }

    // Finds which of the eight modifiers carries Num Lock. This must run before the first grab,
    // since a later change of the mask would make ungrab() release other combinations than grab()
    // took.
    void findNumLockMask() {
        xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(xcb);
        xcb_keycode_t *numLockCodes = xcb_key_symbols_get_keycode(symbols, kNumLockSym);
        xcb_get_modifier_mapping_reply_t *mapping =
            xcb_get_modifier_mapping_reply(xcb, xcb_get_modifier_mapping(xcb), nullptr);
        if (mapping && numLockCodes) {
            const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(mapping);
            const int perModifier = mapping->keycodes_per_modifier;
            for (int modifier = 0; modifier < 8; ++modifier) {
                for (int i = 0; i < perModifier; ++i) {
                    for (xcb_keycode_t *code = numLockCodes; *code != XCB_NO_SYMBOL; ++code) {
                        // The mapping is a flat table with one row per modifier. With 4 codes per
                        // row, modifier 4 has places 16 to 19, and a match there gives the mask 1
                        // << 4 = 16.
                        if (codes[modifier * perModifier + i] == *code) {
                            numLockMask = uint16_t(1u << modifier);
                        }
                    }
                }
            }
        }
        std::free(mapping);
        std::free(numLockCodes);
        xcb_key_symbols_free(symbols);
    }

    // Tries each variant even after a refusal and answers true only if all were granted. After
    // false, some may be held, so the caller must release them.
    bool grab(xcb_keycode_t keycode, uint16_t modifiers) {
        bool granted = true;
        for (const uint16_t variant : lockVariants(modifiers)) {
            xcb_generic_error_t *error =
                xcb_request_check(xcb, xcb_grab_key_checked(xcb, 1, root, modifiers | variant, keycode,
                                                            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            granted = granted && !error;
            std::free(error);
        }
        return granted;
    }

    void ungrab(const Grab &grab) {
        for (const uint16_t variant : lockVariants(grab.modifiers)) {
            xcb_ungrab_key(xcb, grab.keycode, root, grab.modifiers | variant);
        }
        // Ungrabbing waits for no reply, so the requests are flushed to reach the server now.
        xcb_flush(xcb);
    }

    // Key presses come on the connection's socket; a reply read meanwhile may have queued some.
    void dispatchEvents() {
        while (xcb_generic_event_t *event = xcb_poll_for_event(xcb)) {
            // The top bit marks events sent by another client and is not part of the type.
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
                const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event);
                // Removes the lock keys as the grabs do: with Num Lock at 16, a state of 20
                // becomes 4 and matches control.
                const uint16_t state = press->state & ~(numLockMask | uint16_t(XCB_MOD_MASK_LOCK));
                for (const Grab &grab : std::as_const(grabs)) {
                    const uint16_t required = grab.modifiers & ~uint16_t(XCB_MOD_MASK_LOCK);
                    if (grab.keycode == press->detail && required == state) {
                        // The handler may unregister its own hotkey, which would destroy the
                        // stored one while it runs; hence the copy, and the break before the
                        // changed map is read again.
                        const GlobalHotkeys::Handler handler = grab.handler;
                        handler();
                        break;
                    }
                }
            }
            std::free(event);
        }
    }
};

GlobalHotkeys &GlobalHotkeys::instance() {
    // Never deleted, so the notifier and the connection are not torn down by static destruction at
    // exit.
    static GlobalHotkeys *hotkeys = new GlobalHotkeys();
    return *hotkeys;
}

GlobalHotkeys::GlobalHotkeys() = default;
GlobalHotkeys::~GlobalHotkeys() = default;

// Opens the connection on the first call instead of merely looking. A failure is not remembered,
// so a later call tries again.
bool GlobalHotkeys::isAvailable() {
    if (connection_) {
        return true;
    }
    int screenNumber = 0;
    xcb_connection_t *xcb = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(xcb)) {
        // xcb_connect() returns an object even on failure, and it must be released too.
        xcb_disconnect(xcb);
        return false;
    }
    auto connection = std::make_unique<Connection>();
    connection->xcb = xcb;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(xcb));
    // Steps to the screen the display name selects: number 0 stays on the first, 1 moves on once.
    for (int i = 0; i < screenNumber && screens.rem; ++i) {
        xcb_screen_next(&screens);
    }
    connection->root = screens.data->root;
    connection->findNumLockMask();
    Connection *raw = connection.get();
    connection->notifier =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(xcb), QSocketNotifier::Read);
    // The raw pointer stays valid because the connection owns the notifier and destroys it first.
    QObject::connect(connection->notifier.get(), &QSocketNotifier::activated, this,
                     [raw] { raw->dispatchEvents(); });
    connection_ = std::move(connection);
    return true;
}

// Accepts a usage with the keyboard page or with none; 0 means there is no key. Both 0x00070004
// and 0x04 give 30 + 8 = 38, as X keycodes lie 8 above the kernel's codes.
quint8 GlobalHotkeys::xKeycodeOfUsage(quint32 usageCode) {
    const quint32 page = usageCode >> 16;
    const quint32 usage = usageCode & 0xffff;
    if ((page != 0 && page != kKeyboardPage) || usage >= kEvdevOfUsage.size() || kEvdevOfUsage[usage] == 0) {
        return 0;
    }
    return quint8(kEvdevOfUsage[usage] + 8);
}

// Searches the table backwards and answers the usage without its page: 38 gives 0x04. Two usages
// share code 43, so keycode 51 gives the first, 0x31.
std::optional<quint32> GlobalHotkeys::usageOfXKeycode(quint32 keycode) {
    if (keycode <= 8) {
        return std::nullopt;
    }
    for (quint32 usage = 0; usage < kEvdevOfUsage.size(); ++usage) {
        if (kEvdevOfUsage[usage] != 0 && kEvdevOfUsage[usage] + 8u == keycode) {
            return usage;
        }
    }
    return std::nullopt;
}

// The chord and the connection are checked before the old hotkey of this identifier is released,
// so an unusable chord leaves the old one working. A refused grab comes after that point and
// leaves the identifier without a hotkey.
void GlobalHotkeys::registerHotkey(const QString &identifier, const HotkeyChord &chord, Handler handler) {
    const uint16_t modifiers = modifierMask(chord.modifiers);
    const quint8 keycode = xKeycodeOfUsage(chord.usageCode);
    if (keycode == 0) {
        throw HotkeyError("The key with usage code " + std::to_string(chord.usageCode) + " has no hotkey");
    }
    if (!isAvailable()) {
        throw HotkeyError("Global hotkeys are unavailable: no X server on this desktop");
    }
    unregisterHotkey(identifier);
    if (!connection_->grab(keycode, modifiers)) {
        // Releases the variants that were granted before or after the refused one.
        connection_->ungrab(Grab{keycode, modifiers, {}});
        throw HotkeyError("The hotkey is taken by another program");
    }
    connection_->grabs.insert(identifier, Grab{keycode, modifiers, std::move(handler)});
    // Waiting for the grab replies may have moved key presses from the socket into xcb's queue,
    // where the notifier cannot see them.
    connection_->dispatchEvents();
}

void GlobalHotkeys::unregisterHotkey(const QString &identifier) {
    if (!connection_ || !connection_->grabs.contains(identifier)) {
        return;
    }
    // Takes the entry out of the map first, so a press still queued for this chord no longer finds
    // its handler.
    connection_->ungrab(connection_->grabs.take(identifier));
}

} // namespace quillmarsh::platform
