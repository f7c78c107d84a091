/*
 * Reaches the X server through the connection Qt's xcb platform already holds, so requests go out
 * on Qt's own connection rather than a second one. A caller gets the connection first, interns the
 * atoms it needs by name, then sends a client message about one of its windows to the root window;
 * connection() is null whenever the other two cannot be used.
 */
#include "Platform/Linux/X11Connection.h"

#if BREVANTO_HAVE_XCB
#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <cstdlib>
#include <cstring>

namespace brevanto::x11 {

xcb_connection_t* connection() {
    // qGuiApp is null before the QGuiApplication exists, and nativeInterface gives null when Qt
    // runs on a platform other than xcb; both end in none.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    // Blocks until the server answers. only_if_exists is 0, so an unknown name is created rather
    // than answered with XCB_ATOM_NONE.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t found = reply->atom;
    // The reply is allocated by xcb and belongs to the caller, so it is freed once the atom is
    // copied out.
    std::free(reply);
    return found;
}

bool sendToWindowManager(xcb_connection_t* connection, QWindow& window, xcb_atom_t type,
                         const std::uint32_t (&data)[4]) {
    // The message goes to the root of the connection's first screen.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen == nullptr) return false;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window.winId());
    event.type = type;
    for (int i = 0; i < 4; ++i) event.data.data32[i] = data[i];
    // The window manager selects substructure redirect on the root, so this mask is what delivers
    // the message to it. True means only that the request was queued, not that the window manager
    // acted on it.
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    return true;
}

}  // namespace brevanto::x11
#endif
