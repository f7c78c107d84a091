#pragma once
// The X11 connection Qt's xcb platform holds, for the few window requests Qt
// has no API for. Only where the build found libxcb (BREVANTO_HAVE_XCB).
#if BREVANTO_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdint>

class QWindow;

namespace brevanto::x11 {

// Qt's connection; none when Qt runs on another platform.
xcb_connection_t* connection();
// The atom of `name`; XCB_ATOM_NONE when the server does not answer.
xcb_atom_t atom(xcb_connection_t* connection, const char* name);
// Asks the window manager to change a property of a mapped window (an EWMH
// client message to the root window, from an ordinary application).
bool sendToWindowManager(xcb_connection_t* connection, QWindow& window, xcb_atom_t type,
                         const std::uint32_t (&data)[4]);

}  // namespace brevanto::x11
#endif
