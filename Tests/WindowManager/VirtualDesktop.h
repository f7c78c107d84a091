#pragma once
// A desktop of the tests' own: a virtual X server (Xvfb) on a free display
// with a real window manager (openbox) on it, and a connection of our own to
// read what the window manager did: which windows are mapped, which window
// each is transient for, the stacking order, the active window, the
// window-manager states. Started once per test program, before the
// application connects; stopped (our own two processes, by their ids) when
// the program ends. Without Xvfb or openbox installed it stays unavailable and
// the tests skip.
#include <xcb/xcb.h>

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brevanto::test {

class VirtualDesktop {
public:
    // The screen of the test programs: Xvfb's "WIDTHxHEIGHTxDEPTH".
    static constexpr const char* defaultScreen = "1280x800x24";

    // A rectangle in root-window coordinates.
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
        int right() const { return x + width; }    // one past the last column
        int bottom() const { return y + height; }  // one past the last row
        bool contains(const Rect& other) const {
            return other.x >= x && other.y >= y && other.right() <= right() && other.bottom() <= bottom();
        }
        bool intersects(const Rect& other) const {
            return other.x < right() && x < other.right() && other.y < bottom() && y < other.bottom();
        }
    };

    // Starts the server with a screen of `screen` and the window manager, the
    // first time (later calls return that desktop); `why()` says what failed.
    static VirtualDesktop& start(const std::string& screen = defaultScreen);
    static VirtualDesktop* current();
    ~VirtualDesktop();

    bool available() const { return connection_ != nullptr; }
    const std::string& why() const { return why_; }
    // ":N", for DISPLAY.
    const std::string& display() const { return display_; }

    // Client windows as the window manager lists them, bottom to top.
    std::vector<xcb_window_t> stacking() const;
    // The client windows of process `pid` whose title is `title`.
    std::vector<xcb_window_t> windowsTitled(const std::string& title, std::optional<pid_t> pid = {}) const;
    std::string title(xcb_window_t window) const;
    std::optional<xcb_window_t> transientFor(xcb_window_t window) const;
    bool isViewable(xcb_window_t window) const;
    bool hasState(xcb_window_t window, const char* state) const;
    std::optional<xcb_window_t> activeWindow() const;
    // Whether the window manager offers `action` ("_NET_WM_ACTION_MAXIMIZE_HORZ", …) on the window.
    bool allows(xcb_window_t window, const char* action) const;
    // What the window asks of the window manager in its Motif hints: flags,
    // functions, decorations, …; empty when it sets none.
    std::vector<std::uint32_t> motifHints(xcb_window_t window) const;
    // Where the stacking order puts the window, bottom = 0; none when not listed.
    std::optional<std::size_t> stackingIndex(xcb_window_t window) const;
    // The screen's size; the window's own area and its frame (with the window
    // manager's title bar and borders) on it; none when it cannot be read.
    Rect screen() const;
    std::optional<Rect> geometry(xcb_window_t window) const;
    std::optional<Rect> frame(xcb_window_t window) const;

    // Types keys (xdotool's names: "ctrl+w", "Escape", "Tab") into whatever
    // window has the keyboard, as a user does; false when they were not sent
    // (a test failure that says why).
    bool typeKeys(const std::vector<std::string>& keys) const;
    // A click of the first button at (x, y) of the screen, and a request to
    // make the window the active one, as a taskbar or pager sends it.
    bool click(int x, int y) const;
    bool activate(xcb_window_t window) const;

    // Polls `done` (running the Qt event loop when there is one) until it
    // holds or `ms` pass; false when it never held, which a test must check.
    [[nodiscard]] static bool waitFor(const std::function<bool()>& done, int ms = 15000);

private:
    VirtualDesktop() = default;
    void launch(const std::string& screen);
    bool xdotool(const std::vector<std::string>& arguments) const;
    xcb_atom_t atom(const char* name) const;
    std::vector<std::uint32_t> cardinals(xcb_window_t window, const char* property, xcb_atom_t type) const;

    std::string display_;
    std::string why_;
    std::string home_;
    pid_t server_ = -1;
    pid_t windowManager_ = -1;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

}  // namespace brevanto::test
