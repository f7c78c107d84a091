#pragma once
// Our stand-in for the two window attributes the application sets on its own
// windows: the window level (which windows it stays above) and the collection
// behaviour (which workspaces it joins, how it stands beside a full-screen
// window). Each window keeps the values it was given; a backend turns what it
// can into the windowing system's own terms.
//
// It also answers whether any part of a window can be seen (its occlusion
// state) and tells observers when that may have changed: a window counts as
// seen while it is shown, not minimised and exposed (the windowing system
// reports a window that is fully covered, on another workspace or ordered out
// as not exposed where it can tell). Notices come on later turns of the main
// thread's event loop.
//
// The fallback backend does what Qt alone can do on any platform: a level
// above normal becomes Qt::WindowStaysOnTopHint, and the behaviour is only
// recorded. The desktop backend (Platform/Linux) adds what X11 and Wayland
// allow, and logs once what they do not.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QObject;
class QWindow;

namespace brevanto {

// The window levels the application uses (AppKit's values).
namespace WindowLevel {
inline constexpr int normal = 0;
inline constexpr int floating = 3;
}  // namespace WindowLevel

// Collection-behaviour bits (AppKit's values).
namespace WindowCollectionBehavior {
using Bits = std::uint64_t;
inline constexpr Bits canJoinAllSpaces = Bits{1} << 0;
inline constexpr Bits moveToActiveSpace = Bits{1} << 1;
inline constexpr Bits managed = Bits{1} << 2;
inline constexpr Bits transient = Bits{1} << 3;
inline constexpr Bits stationary = Bits{1} << 4;
inline constexpr Bits participatesInCycle = Bits{1} << 5;
inline constexpr Bits ignoresCycle = Bits{1} << 6;
inline constexpr Bits fullScreenPrimary = Bits{1} << 7;
inline constexpr Bits fullScreenAuxiliary = Bits{1} << 8;
}  // namespace WindowCollectionBehavior

class WindowServices {
public:
    using OcclusionObserver = std::uint64_t;

    WindowServices();
    virtual ~WindowServices();
    WindowServices(const WindowServices&) = delete;
    WindowServices& operator=(const WindowServices&) = delete;

    // What `window` was last given: normal and no bits until then.
    static int level(const QWindow& window);
    static WindowCollectionBehavior::Bits collectionBehavior(const QWindow& window);

    // Records the value on the window and applies it. Main thread only.
    virtual void setLevel(QWindow& window, int level);
    virtual void setCollectionBehavior(QWindow& window, WindowCollectionBehavior::Bits behavior);

    // Whether any part of `window` can be seen now. Main thread only.
    virtual bool isOccludedVisible(const QWindow& window) const;
    // Runs `handler` on the main thread, on a later turn of its event loop,
    // whenever the occlusion state of `window` may have changed, until the
    // observer is removed or the window is gone. Never 0.
    OcclusionObserver addOcclusionObserver(QWindow& window, std::function<void()> handler);
    // No delivery starts for the observer afterwards; an unknown one is ignored.
    void removeOcclusionObserver(OcclusionObserver observer);
    // Observers registered now (tests use it).
    std::size_t occlusionObserverCount() const { return observers_.size(); }

protected:
    // Tells the observers of `window` that its occlusion state may have changed.
    void occlusionMayHaveChanged(QWindow& window);

private:
    struct Observer;
    std::map<OcclusionObserver, std::unique_ptr<Observer>> observers_;
    OcclusionObserver nextObserver_ = 1;
    // Gone with the backend: a notice still queued then is dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

namespace windowservices {

// The process's backend; the fallback until one is installed.
std::shared_ptr<WindowServices> backend();
// Installs the backend (start-up, or a test); nullptr restores the fallback.
void installBackend(std::shared_ptr<WindowServices> backend);

}  // namespace windowservices

}  // namespace brevanto
