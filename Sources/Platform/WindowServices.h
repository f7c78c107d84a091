#pragma once
// Our stand-in for the two window attributes the application sets on its own
// windows: the window level (which windows it stays above) and the collection
// behaviour (which workspaces it joins, how it stands beside a full-screen
// window). Each window keeps the values it was given; a backend turns what it
// can into the windowing system's own terms.
//
// The fallback backend does what Qt alone can do on any platform: a level
// above normal becomes Qt::WindowStaysOnTopHint, and the behaviour is only
// recorded. The desktop backend (Platform/Linux) adds what X11 and Wayland
// allow, and logs once what they do not.
#include <cstdint>
#include <memory>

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
    virtual ~WindowServices() = default;

    // What `window` was last given: normal and no bits until then.
    static int level(const QWindow& window);
    static WindowCollectionBehavior::Bits collectionBehavior(const QWindow& window);

    // Records the value on the window and applies it. Main thread only.
    virtual void setLevel(QWindow& window, int level);
    virtual void setCollectionBehavior(QWindow& window, WindowCollectionBehavior::Bits behavior);
};

namespace windowservices {

// The process's backend; the fallback until one is installed.
std::shared_ptr<WindowServices> backend();
// Installs the backend (start-up, or a test); nullptr restores the fallback.
void installBackend(std::shared_ptr<WindowServices> backend);

}  // namespace windowservices

}  // namespace brevanto
