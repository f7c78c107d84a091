#include "Platform/Linux/DesktopActivation.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Platform/Foundation/Log.h"

#if BREVANTO_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace brevanto {
namespace {

// Ordinary windows (and dialogs) follow the policy; the status strip, popups and tool tips never show in a taskbar.
bool followsPolicy(const QWindow& window) {
    const Qt::WindowType type = window.type();
    return type == Qt::Window || type == Qt::Dialog;
}

#if BREVANTO_HAVE_XCB
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (reply == nullptr) return XCB_ATOM_NONE;
    const xcb_atom_t found = reply->atom;
    std::free(reply);
    return found;
}

// False without an X11 connection.
bool setSkipsTaskbar(QWindow& window, bool skip) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (connection == nullptr) return false;
    const xcb_atom_t state = atom(connection, "_NET_WM_STATE");
    const std::array<xcb_atom_t, 2> states{atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                           atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    const auto xWindow = static_cast<xcb_window_t>(window.winId());
    if (!window.isVisible()) {
        // Before mapping the window manager reads the property; Qt keeps states it did not set.
        std::vector<xcb_atom_t> atoms;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, xWindow, state, XCB_ATOM_ATOM, 0, 1024), nullptr);
        if (reply != nullptr) {
            if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
                const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
                atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
            }
            std::free(reply);
        }
        for (const xcb_atom_t s : states) std::erase(atoms, s);
        if (skip) atoms.insert(atoms.end(), states.begin(), states.end());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xWindow, state, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(atoms.size()), atoms.data());
    } else {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        if (screen == nullptr) return false;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = xWindow;
        event.type = state;
        event.data.data32[0] = skip ? 1 : 0;  // add or remove
        event.data.data32[1] = states[0];
        event.data.data32[2] = states[1];
        event.data.data32[3] = 1;  // the request comes from an ordinary application
        xcb_send_event(connection, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    }
    xcb_flush(connection);
    return true;
}
#else
bool setSkipsTaskbar(QWindow&, bool) { return false; }
#endif

}  // namespace

DesktopActivation::DesktopActivation() {
    if (QCoreApplication* application = QCoreApplication::instance()) application->installEventFilter(this);
}

DesktopActivation::~DesktopActivation() {
    if (QCoreApplication* application = QCoreApplication::instance()) application->removeEventFilter(this);
}

void DesktopActivation::applyPolicy(activation::ActivationPolicy policy) {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (followsPolicy(*window) && window->handle() != nullptr) {
            apply(*window, policy == activation::ActivationPolicy::accessory);
        }
    }
}

bool DesktopActivation::eventFilter(QObject* watched, QEvent* event) {
    // A widget window is about to be mapped: its native window exists now.
    if (event->type() == QEvent::Show) {
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->isWindow()) {
            QWindow* window = widget->windowHandle();
            if (window && followsPolicy(*window)) {
                apply(*window, activationPolicy() == activation::ActivationPolicy::accessory);
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void DesktopActivation::apply(QWindow& window, bool skip) {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        setSkipsTaskbar(window, skip);
    } else if (skip && platform.startsWith(QLatin1String("wayland")) && !noted_) {
        noted_ = true;
        Log::category("window").notice(
            "Wayland does not let an application keep its windows out of the taskbar; they stay listed");
    }
}

}  // namespace brevanto
