#pragma once

#include <QAbstractNativeEventFilter>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace quillmarsh::platform {

// Hears the desktop's request to close any window of this program while the object lives, also
// when it goes to a window the toolkit keeps for itself and never shows (its clipboard selection
// owner, its render loop's window), which the toolkit would drop. Tools that pick the program's
// window by its name may send the close to one of those. On X11 the request is the window
// manager's WM_DELETE_WINDOW message; elsewhere (Wayland, off screen) nothing is heard here, and
// the shown window's own close event is the only one.
// A request that has reached the program is handled within a tenth of a second, also when nothing
// else happens: the toolkit's X11 event loop can leave an event it has read unhandled until its
// next wake-up, so while the object lives the loop is woken at that pace.
class CloseRequests : public QAbstractNativeEventFilter {
public:
    // Heard from here on; the toolkit stops asking the filter when it is destroyed.
    explicit CloseRequests(std::function<void()> onRequest);

    // The toolkit handles the event as before: a close of a shown window still reaches it.
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    std::function<void()> onRequest_;
    std::uint32_t protocolsAtom_ = 0;
    std::uint32_t deleteWindowAtom_ = 0;
    QTimer wakeUps_;
};

} // namespace quillmarsh::platform
