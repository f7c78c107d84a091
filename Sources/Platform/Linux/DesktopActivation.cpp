/*
 * Applies the activation policy to top-level windows. applyPolicy walks the existing windows that
 * already have a native handle, and an application-wide event filter catches each widget window as
 * it is shown. apply chooses by Qt platform: under xcb it edits the EWMH skip-taskbar and
 * skip-pager states, and under Wayland it only logs once, the first time skipping is asked for.
 */
#include "Platform/Linux/DesktopActivation.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Platform/Foundation/Log.h"

#include "Platform/Linux/X11Connection.h"

namespace brevanto {
namespace {

// Ordinary windows (and dialogs) follow the policy; the status strip, popups and tool tips never show in a taskbar.
bool followsPolicy(const QWindow& window) {
    const Qt::WindowType type = window.type();
    return type == Qt::Window || type == Qt::Dialog;
}

#if BREVANTO_HAVE_XCB
// False without an X11 connection.
bool setSkipsTaskbar(QWindow& window, bool skip) {
    xcb_connection_t* connection = x11::connection();
    if (connection == nullptr) return false;
    const xcb_atom_t state = x11::atom(connection, "_NET_WM_STATE");
    const std::array<xcb_atom_t, 2> states{x11::atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
                                           x11::atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    const auto xWindow = static_cast<xcb_window_t>(window.winId());
    // An unmapped window's property is rewritten directly; a mapped window needs a client message
    // to the window manager instead.
    if (!window.isVisible()) {
        // Before mapping the window manager reads the property; Qt keeps states it did not set.
        std::vector<xcb_atom_t> atoms;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, xWindow, state, XCB_ATOM_ATOM, 0, 1024), nullptr);
        if (reply != nullptr) {
            if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
                const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
                // The value length counts bytes, so dividing by 4 gives the atom count; a reply of
                // any other format or type leaves the list empty.
                atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
            }
            std::free(reply);
        }
        // Both atoms are removed first and added back only when skipping, so repeated calls never
        // duplicate them.
        for (const xcb_atom_t s : states) std::erase(atoms, s);
        if (skip) atoms.insert(atoms.end(), states.begin(), states.end());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xWindow, state, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(atoms.size()), atoms.data());
    } else if (!x11::sendToWindowManager(connection, window, state, {skip ? 1u : 0u, states[0], states[1], 1})) {
        return false;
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
        // Windows without a native handle are skipped; they get the policy from the Show filter
        // when they appear.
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
    // The event is never consumed here; the base filter's answer lets it go on.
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
