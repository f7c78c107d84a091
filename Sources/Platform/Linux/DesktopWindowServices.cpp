/*
 * Adds platform specifics to the base WindowServices. Each setter first applies the base
 * behaviour. Under X11, the setter then puts a window on every workspace through EWMH. For
 * anything the platform cannot do, it logs a notice, and noteOnce logs each distinct text once per
 * instance. The platform is fixed when the object is built.
 */
#include "Platform/Linux/DesktopWindowServices.h"

#include "Platform/Foundation/Log.h"

#include <QGuiApplication>
#include <QWindow>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Platform/Linux/X11Connection.h"

namespace brevanto {

namespace {

Log windowLog() { return Log::category("window"); }

#if BREVANTO_HAVE_XCB
// Puts `window` on every workspace: the EWMH desktop number 0xFFFFFFFF, as a
// property while the window is not mapped (the window manager reads it when
// mapping), else as a request to the window manager. False without an X11
// connection.
bool putOnEveryWorkspace(QWindow& window) {
    xcb_connection_t* connection = x11::connection();
    // Without an X11 connection, or when the atom cannot be interned, nothing is changed and the
    // caller logs the failure.
    if (connection == nullptr) return false;
    const xcb_atom_t desktopAtom = x11::atom(connection, "_NET_WM_DESKTOP");
    if (desktopAtom == XCB_ATOM_NONE) return false;

    const std::uint32_t everyDesktop = 0xFFFFFFFFu;
    if (!window.isVisible()) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()), desktopAtom,
                            XCB_ATOM_CARDINAL, 32, 1, &everyDesktop);
    } else if (!x11::sendToWindowManager(connection, window, desktopAtom, {everyDesktop, 1, 0, 0})) {
        return false;
    }
    // xcb buffers requests; the flush sends them now instead of waiting for Qt's next flush.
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
    // insert's second is true only for a text not yet in the set, so repeats stay silent.
    if (noted_.insert(message).second) windowLog().notice("%{public}s", message);
}

void DesktopWindowServices::setLevel(QWindow& window, int level) {
    WindowServices::setLevel(window, level);
    // The base level has already been applied; on Wayland the only extra step is the notice.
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
    // Platforms other than X11 and Wayland stay silent here.
    if ((behavior & WindowCollectionBehavior::fullScreenAuxiliary) != 0 && (isX11() || isWayland())) {
        noteOnce("this desktop has no place for a window beside a full-screen window; "
                 "a full-screen window covers it");
    }
}

}  // namespace brevanto
