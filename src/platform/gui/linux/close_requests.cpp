#include "platform/gui/close_requests.h"

#include <QAbstractEventDispatcher>
#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace quillmarsh::platform {

namespace {

// The toolkit's X11 event source on the GLib loop is dispatched only in a turn that follows a
// wake-up of the loop. Its reader thread wakes the loop for each event it reads, but a wake-up
// that comes while the loop is about to send posted events is counted as theirs, and the event
// then waits for the next wake-up from anywhere else, for seconds on a loaded machine.
constexpr std::chrono::milliseconds kWakeUpInterval{100};

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name) {
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

CloseRequests::CloseRequests(std::function<void()> onRequest) : onRequest_(std::move(onRequest)) {
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // The off-screen platform answers the X11 interface too, without a connection.
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection) {
        return;
    }
    protocolsAtom_ = internAtom(connection, "WM_PROTOCOLS");
    deleteWindowAtom_ = internAtom(connection, "WM_DELETE_WINDOW");
    if (protocolsAtom_ != XCB_ATOM_NONE && deleteWindowAtom_ != XCB_ATOM_NONE) {
        qGuiApp->installNativeEventFilter(this);
        wakeUps_.callOnTimeout([] { QCoreApplication::eventDispatcher()->wakeUp(); });
        wakeUps_.start(kWakeUpInterval);
    }
}

bool CloseRequests::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit tells a message another client sent, as the window manager's close is.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
        return false;
    }
    const auto *clientMessage = static_cast<const xcb_client_message_event_t *>(message);
    if (clientMessage->format == 32 && clientMessage->type == protocolsAtom_ &&
        clientMessage->data.data32[0] == deleteWindowAtom_) {
        onRequest_();
    }
    return false;
}

} // namespace quillmarsh::platform
