#pragma once
// The window attributes on this desktop, by the platform Qt runs on.
//
//   xcb      level above normal: Qt's stays-on-top hint (_NET_WM_STATE_ABOVE);
//            every workspace: _NET_WM_DESKTOP = 0xFFFFFFFF, set on the window
//            before it is mapped or asked of the window manager after (EWMH);
//            beside a full-screen window: X11 has no such place (logged once).
//   wayland  a client can neither keep its window above others nor put it on
//            every workspace: the hint is passed on as Qt takes it, and what
//            the compositor will not do is logged once; nothing is faked.
//   other    (offscreen, ...) Qt's hint only, nothing logged.
#include <QString>

#include <set>
#include <string>

#include "Platform/WindowServices.h"

namespace brevanto {

class DesktopWindowServices final : public WindowServices {
public:
    // `platformName` as QGuiApplication reports it; empty: the running one.
    explicit DesktopWindowServices(QString platformName = {});

    void setLevel(QWindow& window, int level) override;
    void setCollectionBehavior(QWindow& window, WindowCollectionBehavior::Bits behavior) override;

    const QString& platformName() const { return platformName_; }

private:
    bool isX11() const { return platformName_ == QLatin1String("xcb"); }
    bool isWayland() const { return platformName_.startsWith(QLatin1String("wayland")); }
    // Logs `message` the first time it comes up for this backend.
    void noteOnce(const std::string& message);

    QString platformName_;
    std::set<std::string> noted_;
};

}  // namespace brevanto
