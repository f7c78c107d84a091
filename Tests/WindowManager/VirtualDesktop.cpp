/*
 * Starts a private Xvfb server and an openbox window manager as child processes, connects to the
 * server over XCB, and answers tests' questions by reading window and root properties. One desktop
 * lives in a file-wide pointer: start creates and launches it once, current returns it, and the
 * destructor disconnects, stops both processes, removes the temporary home folder and clears the
 * pointer. launch goes in order: display pipe, server, window manager, connection, then a wait for
 * the manager's check window. Each failure records a reason in why_ and leaves connection_ null,
 * so available() is false. Most queries go through cardinals, which reads 32-bit property values;
 * input is sent by running xdotool.
 */
#include "VirtualDesktop.h"

#include "Support/ChildProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

// The process environment, which spawn copies into each child.
extern char** environ;

namespace brevanto::test {

namespace {

// Set by start; the destructor clears it when this desktop is deleted.
VirtualDesktop* theDesktop = nullptr;

// Starts `argv` with this process's environment plus `extra`; -1 when it cannot start.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra) {
    // Keeps each inherited entry whose name no entry of `extra` defines, then appends `extra`:
    // with extra "DISPLAY=:3", an inherited "DISPLAY=:0" is dropped and "DISPLAY=:3" added.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const std::string& e : extra) replaced = replaced || e.substr(0, e.find('=')) == name;
        if (!replaced) environment.push_back(text);
    }
    environment.insert(environment.end(), extra.begin(), extra.end());
    // The arrays point into the strings above, which outlive the exec; both end with the null
    // pointer execvpe needs.
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    // Taken before the fork, so the child can tell whether its parent died before the death signal
    // was armed.
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Ends with the test program, even when that one crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that died between fork and prctl would never send the signal, so the child ends
        // here instead.
        if (::getppid() != parent) ::_exit(127);
        // Child output goes to /dev/null; if that cannot be opened the child keeps the parent's
        // streams.
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        ::execvpe(args[0], args.data(), env.data());
        ::_exit(127);
    }
    // -1 only when fork fails; a program execvpe cannot find shows as a child that exits at once
    // with 127.
    return pid;
}

// Sends SIGTERM and reaps the child, polling 200 times at 10 ms (about 2 s) before SIGKILL and a
// blocking wait; pid becomes -1, so a second call does nothing.
void stop(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

// True for a pid that is not positive, or when this call reaps the ended child.
bool exited(pid_t pid) { return pid <= 0 || ::waitpid(pid, nullptr, WNOHANG) == pid; }

// XCB replies are allocated with malloc and freed by the caller with free; Owned does that when it
// goes out of scope.
template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
Owned<Reply> own(Reply* reply) {
    return Owned<Reply>(reply, &std::free);
}

}  // namespace

// Only the first call launches; later calls ignore `screen`. The desktop is returned even when
// launch failed, so callers check available().
VirtualDesktop& VirtualDesktop::start(const std::string& screen) {
    if (theDesktop == nullptr) {
        theDesktop = new VirtualDesktop;
        theDesktop->launch(screen);
    }
    return *theDesktop;
}

VirtualDesktop* VirtualDesktop::current() { return theDesktop; }

// `done` is checked before the clock, so a condition already true returns true even with ms 0;
// between checks Qt events run for up to 10 ms when an application exists, then 5 ms of sleep.
bool VirtualDesktop::waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > ms) return false;
        if (QCoreApplication::instance() != nullptr) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void VirtualDesktop::launch(const std::string& screen) {
    // The server picks a free display and writes its number when it is ready.
    int ready[2];
    if (::pipe(ready) != 0) {
        why_ = "no pipe";
        return;
    }
    ::fcntl(ready[0], F_SETFD, FD_CLOEXEC);
    // The write end's number goes on Xvfb's command line, so it stays open across exec; closing
    // the parent's copy right after makes a server that dies without writing give end-of-file
    // instead of a wait to the deadline.
    server_ = spawn({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen, "-nolisten",
                     "tcp", "-noreset"},
                    {});
    ::close(ready[1]);
    if (server_ < 0) {
        ::close(ready[0]);
        why_ = "Xvfb is not installed (scripts/install-deps.sh)";
        return;
    }
    std::string number;
    pollfd waiting{ready[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Reads until a newline or 30 s; poll timeouts and errors retry until the deadline, and
    // end-of-file or a read error stops. "3\n" is trimmed to "3", giving display ":3".
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        if (::poll(&waiting, 1, 100) <= 0) continue;
        char buffer[32];
        const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(ready[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
    if (number.empty()) {
        why_ = "Xvfb did not start (scripts/install-deps.sh installs it)";
        stop(server_);
        return;
    }
    display_ = ":" + number;

    // The window manager reads no configuration of the user's.
    char folder[] = "/tmp/brevanto-wm-XXXXXX";
    // When mkdtemp fails home_ stays empty and the destructor removes nothing.
    if (::mkdtemp(folder) != nullptr) home_ = folder;
    // HOME and XDG_CONFIG_HOME point into the fresh folder, so openbox finds no configuration and
    // starts with its defaults.
    windowManager_ = spawn({"openbox", "--sm-disable"},
                           {"DISPLAY=" + display_, "HOME=" + home_, "XDG_CONFIG_HOME=" + home_ + "/config"});
    if (windowManager_ < 0) {
        why_ = "openbox is not installed (scripts/install-deps.sh)";
        stop(server_);
        return;
    }

    int screenNumber = 0;
    // xcb_connect returns a connection object even on failure, which must still be disconnected.
    xcb_connection_t* connection = xcb_connect(display_.c_str(), &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        why_ = "cannot connect to Xvfb on " + display_;
        stop(windowManager_);
        stop(server_);
        return;
    }
    connection_ = connection;
    // The root of the first screen in the setup.
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    // The window manager is in charge once it names its check window on the root.
    const bool managed = waitFor([this] {
        // An EWMH window manager sets this root property once running; an exited openbox also ends
        // the wait early instead of after 30 s.
        return exited(windowManager_) || !cardinals(root_, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty();
    }, 30000);
    if (!managed || exited(windowManager_)) {
        why_ = "openbox did not take charge of " + display_ + " (scripts/install-deps.sh installs it)";
        xcb_disconnect(connection_);
        connection_ = nullptr;
        stop(windowManager_);
        stop(server_);
    }
}

// Runs "xdotool key k1 k2 …", one argument per key name.
bool VirtualDesktop::typeKeys(const std::vector<std::string>& keys) const {
    std::vector<std::string> arguments{"key"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    return xdotool(arguments);
}

bool VirtualDesktop::click(int x, int y) const {
    return xdotool({"mousemove", std::to_string(x), std::to_string(y), "click", "1"});
}

// xdotool takes the window id in decimal.
bool VirtualDesktop::activate(xcb_window_t window) const { return xdotool({"windowactivate", std::to_string(window)}); }

// Runs xdotool through the launcher with DISPLAY added, waits up to 10 s while turning Qt events,
// and returns true only on exit status 0. An empty code means it did not end in time.
bool VirtualDesktop::xdotool(const std::vector<std::string>& arguments) const {
    if (!available()) return false;
    // Started by the test program's launcher: this process hosts the
    // application's threads and must not fork.
    std::string output;
    const auto code = runToEnd("xdotool", arguments, ChildProcess::environment({"DISPLAY=" + display_}), &output,
                               10000, [] {
                                   if (QCoreApplication::instance() != nullptr) {
                                       QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                                   }
                               });
    if (code != 0) {
        // Why, which the caller's check of the result does not say: xdotool's
        // own complaint, or the launcher's when it could not run it.
        std::string command = "xdotool";
        for (const std::string& argument : arguments) command += " " + argument;
        ADD_FAILURE() << command << (code ? " exited with " + std::to_string(*code) : std::string(" did not end"))
                      << ": " << output;
    }
    return code == 0;
}

// The connection closes before the server it talks to stops, and the window manager stops before
// the server.
VirtualDesktop::~VirtualDesktop() {
    if (connection_ != nullptr) xcb_disconnect(connection_);
    stop(windowManager_);
    stop(server_);
    if (!home_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
    if (theDesktop == this) theDesktop = nullptr;
}

// Interns with only_if_exists 0, so the atom is created when new; XCB_ATOM_NONE when no reply
// comes.
xcb_atom_t VirtualDesktop::atom(const char* name) const {
    auto reply = own(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? xcb_atom_t{reply->atom} : xcb_atom_t{XCB_ATOM_NONE};
}

// Asks for up to 4096 32-bit units of `property` of type `type`. A missing property, a wrong type
// or a format other than 32 gives an empty vector; the count is the byte length over 4.
std::vector<std::uint32_t> VirtualDesktop::cardinals(xcb_window_t window, const char* property,
                                                     xcb_atom_t type) const {
    auto reply = own(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atom(property), type, 0, 4096), nullptr));
    if (!reply || reply->format != 32) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<std::uint32_t>(values, values + count);
}

std::vector<xcb_window_t> VirtualDesktop::stacking() const {
    const auto list = cardinals(root_, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    return std::vector<xcb_window_t>(list.begin(), list.end());
}

// Prefers _NET_WM_NAME in UTF8_STRING and falls back to WM_NAME of any type; both return raw
// bytes, at most 1024 units.
std::string VirtualDesktop::title(xcb_window_t window) const {
    auto reply = own(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 1024),
        nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) == 0) {
        reply = own(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 1024), nullptr));
    }
    if (!reply) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

// Keeps stacking order, bottom to top; with `pid`, windows without a _NET_WM_PID are skipped.
std::vector<xcb_window_t> VirtualDesktop::windowsTitled(const std::string& wanted, std::optional<pid_t> pid) const {
    std::vector<xcb_window_t> found;
    for (const xcb_window_t window : stacking()) {
        if (title(window) != wanted) continue;
        if (pid) {
            const auto owner = cardinals(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
            if (owner.empty() || static_cast<pid_t>(owner.front()) != *pid) continue;
        }
        found.push_back(window);
    }
    return found;
}

std::optional<xcb_window_t> VirtualDesktop::transientFor(xcb_window_t window) const {
    const auto value = cardinals(window, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
    if (value.empty()) return std::nullopt;
    return value.front();
}

// X reports a window viewable only when it and all its ancestors are mapped.
bool VirtualDesktop::isViewable(xcb_window_t window) const {
    auto reply = own(xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window),
                                                     nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool VirtualDesktop::hasState(xcb_window_t window, const char* state) const {
    const xcb_atom_t wanted = atom(state);
    // Compares atom ids; a state name never interned before is created by atom and matches
    // nothing.
    for (const std::uint32_t value : cardinals(window, "_NET_WM_STATE", XCB_ATOM_ATOM)) {
        if (value == wanted) return true;
    }
    return false;
}

bool VirtualDesktop::allows(xcb_window_t window, const char* action) const {
    const xcb_atom_t wanted = atom(action);
    for (const std::uint32_t value : cardinals(window, "_NET_WM_ALLOWED_ACTIONS", XCB_ATOM_ATOM)) {
        if (value == wanted) return true;
    }
    return false;
}

std::vector<std::uint32_t> VirtualDesktop::motifHints(xcb_window_t window) const {
    // The property's type is the atom of the same name.
    return cardinals(window, "_MOTIF_WM_HINTS", atom("_MOTIF_WM_HINTS"));
}

std::optional<xcb_window_t> VirtualDesktop::activeWindow() const {
    const auto value = cardinals(root_, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    // A zero window, as the manager sets when nothing is active, counts as none.
    if (value.empty() || value.front() == 0) return std::nullopt;
    return value.front();
}

std::optional<std::size_t> VirtualDesktop::stackingIndex(xcb_window_t window) const {
    const auto order = stacking();
    // Index 0 is the bottom of the stack.
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] == window) return i;
    }
    return std::nullopt;
}

VirtualDesktop::Rect VirtualDesktop::screen() const {
    // The size in the setup, as the server reported it at connect time.
    const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    return {0, 0, root->width_in_pixels, root->height_in_pixels};
}

std::optional<VirtualDesktop::Rect> VirtualDesktop::geometry(xcb_window_t window) const {
    // The origin comes from translating (0, 0) to root coordinates, since get_geometry's x and y
    // are relative to the parent, which under a reparenting manager is the frame.
    auto size = own(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    auto place = own(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    if (!size || !place) return std::nullopt;
    return Rect{place->dst_x, place->dst_y, size->width, size->height};
}

std::optional<VirtualDesktop::Rect> VirtualDesktop::frame(xcb_window_t window) const {
    const auto inner = geometry(window);
    // left, right, top, bottom, as the window manager gives them.
    const auto extents = cardinals(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    if (!inner || extents.size() != 4) return std::nullopt;
    const int left = int(extents[0]), right = int(extents[1]), top = int(extents[2]), bottom = int(extents[3]);
    // Window {100, 50, 400, 300} with extents 1, 1, 20, 1 gives frame {99, 30, 402, 322}.
    return Rect{inner->x - left, inner->y - top, inner->width + left + right, inner->height + top + bottom};
}

}  // namespace brevanto::test
