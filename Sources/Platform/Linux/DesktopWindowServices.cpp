#include "Platform/Linux/DesktopWindowServices.h"

#include "Platform/Foundation/Log.h"

#include <QGuiApplication>
#include <QWindow>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if BREVANTO_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace brevanto {

namespace {

Log windowLog() { return Log::category("window"); }

#if BREVANTO_HAVE_XCB
// Puts `window` on every workspace: the EWMH desktop number 0xFFFFFFFF, as a
// property while the window is not mapped (the window manager reads it when
// mapping), else as a request to the window manager. False without an X11
// connection.
bool putOnEveryWorkspace(QWindow& window) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (connection == nullptr) return false;

    static constexpr char kName[] = "_NET_WM_DESKTOP";
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(kName)), kName), nullptr);
    if (reply == nullptr) return false;
    const xcb_atom_t desktopAtom = reply->atom;
    std::free(reply);

    const auto xWindow = static_cast<xcb_window_t>(window.winId());
    const std::uint32_t everyDesktop = 0xFFFFFFFFu;
    if (!window.isVisible()) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xWindow, desktopAtom, XCB_ATOM_CARDINAL, 32, 1,
                            &everyDesktop);
    } else {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        if (screen == nullptr) return false;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = xWindow;
        event.type = desktopAtom;
        event.data.data32[0] = everyDesktop;
        event.data.data32[1] = 1;  // the request comes from an ordinary application
        xcb_send_event(connection, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    }
    xcb_flush(connection);
    return true;
}
#else
bool putOnEveryWorkspace(QWindow&) { return false; }
#endif

}  // namespace

DesktopWindowServices::DesktopWindowServices(QString platformName)
    : platformName_(platformName.isEmpty() ? QGuiApplication::platformName() : std::move(platformName)) {}

void DesktopWindowServices::noteOnce(const std::string& message) {
    if (noted_.insert(message).second) windowLog().notice("%{public}s", message);
}

void DesktopWindowServices::setLevel(QWindow& window, int level) {
    WindowServices::setLevel(window, level);
    if (level > WindowLevel::normal && isWayland()) {
        noteOnce("Wayland does not let an application keep its window above other windows; "
                 "the window stays at the ordinary level");
    }
}

void DesktopWindowServices::setCollectionBehavior(QWindow& window, WindowCollectionBehavior::Bits behavior) {
    WindowServices::setCollectionBehavior(window, behavior);
    if ((behavior & WindowCollectionBehavior::canJoinAllSpaces) != 0) {
        if (isWayland()) {
            noteOnce("Wayland does not let an application put its window on every workspace; "
                     "the window stays on the workspace it opens on");
        } else if (isX11() && !putOnEveryWorkspace(window)) {
            noteOnce("no X11 connection to put the window on every workspace; "
                     "the window stays on the workspace it opens on");
        }
    }
    if ((behavior & WindowCollectionBehavior::fullScreenAuxiliary) != 0 && (isX11() || isWayland())) {
        noteOnce("this desktop has no place for a window beside a full-screen window; "
                 "a full-screen window covers it");
    }
}

}  // namespace brevanto
