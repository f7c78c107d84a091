// The floating-window configurator: the level and the behaviour bits it adds
// to the window it is shown in, keeping everything else; and what the desktop
// window services do and log on each platform.
#include "Platform/Foundation/Log.h"

#include <gtest/gtest.h>

#include <QWindow>

#include "BrevantoApp/Views/Components/FloatingWindowConfigurator.h"
#include "Platform/Linux/DesktopWindowServices.h"
#include "Platform/WindowServices.h"

namespace brevanto {
namespace {

namespace Behavior = WindowCollectionBehavior;

TEST(FloatingWindow, ShownInAWindowItAddsLevelAndBehaviourKeepingTheRest) {
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    window.resize(200, 100);
    (void)window.winId();
    WindowServices().setCollectionBehavior(*window.windowHandle(), Behavior::fullScreenPrimary | Behavior::managed);
    new FloatingWindowConfigurator(&window);
    // Not on screen yet: nothing set.
    EXPECT_EQ(WindowServices::level(*window.windowHandle()), WindowLevel::normal);
    window.show();

    QWindow* handle = window.windowHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(WindowServices::level(*handle), WindowLevel::floating);
    EXPECT_EQ(WindowServices::collectionBehavior(*handle),
              Behavior::fullScreenPrimary | Behavior::managed | Behavior::canJoinAllSpaces |
                  Behavior::fullScreenAuxiliary);
    // Qt's flags: stays on top added, the tool window and its frame kept, on
    // the platform window and the widget alike.
    for (const Qt::WindowFlags flags : {handle->flags(), window.windowFlags()}) {
        EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
        EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    }
    EXPECT_TRUE(window.isVisible());
}

TEST(FloatingWindow, TwiceIsHarmlessAndLeavingChangesNothing) {
    QWidget window;
    auto* first = new FloatingWindowConfigurator(&window);
    new FloatingWindowConfigurator(&window);
    window.show();
    QWindow* handle = window.windowHandle();
    const auto behavior = WindowServices::collectionBehavior(*handle);
    EXPECT_EQ(behavior, FloatingWindowConfigurator::addedBehavior);
    window.hide();
    window.show();  // shown again: the same values again
    EXPECT_EQ(WindowServices::collectionBehavior(*handle), behavior);
    EXPECT_EQ(WindowServices::level(*handle), WindowLevel::floating);

    // Moved out into another window already on screen: that one is set, this one kept.
    QWidget other;
    other.show();
    WindowServices().setCollectionBehavior(*other.windowHandle(), Behavior::transient);
    first->setParent(&other);
    first->show();
    EXPECT_EQ(WindowServices::level(*other.windowHandle()), WindowLevel::floating);
    EXPECT_EQ(WindowServices::collectionBehavior(*other.windowHandle()),
              Behavior::transient | FloatingWindowConfigurator::addedBehavior);
    EXPECT_EQ(WindowServices::collectionBehavior(*handle), behavior);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // It takes no room and no input in the content.
    EXPECT_EQ(first->size(), QSize(0, 0));
    EXPECT_TRUE(first->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(DesktopWindowServices, WhatEachPlatformCannotDoIsLoggedOnce) {
    struct Case {
        const char* platform;
        std::vector<std::string> logged;  // pieces of the lines, in order
    };
    const Case cases[] = {
        {"wayland", {"above other windows", "every workspace", "beside a full-screen window"}},
        {"wayland-egl", {"above other windows", "every workspace", "beside a full-screen window"}},
        // This test runs offscreen, so an X11 backend finds no X11 connection.
        {"xcb", {"no X11 connection", "beside a full-screen window"}},
        {"offscreen", {}},
    };
    for (const Case& c : cases) {
        ScopedLogCapture capture;
        DesktopWindowServices services{QString::fromLatin1(c.platform)};
        for (int round = 0; round < 2; ++round) {
            QWindow window;
            services.setLevel(window, WindowLevel::floating);
            services.setCollectionBehavior(window, FloatingWindowConfigurator::addedBehavior);
            // The request is passed on as Qt takes it, on every platform.
            EXPECT_TRUE(window.flags().testFlag(Qt::WindowStaysOnTopHint)) << c.platform;
            EXPECT_EQ(WindowServices::collectionBehavior(window), FloatingWindowConfigurator::addedBehavior);
        }
        const auto records = capture.sink().records();
        ASSERT_EQ(records.size(), c.logged.size()) << c.platform;
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_NE(records[i].message.find(c.logged[i]), std::string::npos) << c.platform << ": "
                                                                                << records[i].message;
            EXPECT_EQ(records[i].category, "window");
            EXPECT_EQ(records[i].level, LogLevel::defaultLevel);
        }
    }
}

TEST(DesktopWindowServices, BackToNormalLevelDropsTheHint) {
    QWindow window;
    window.setFlags(Qt::Tool);
    WindowServices services;
    services.setLevel(window, WindowLevel::floating);
    EXPECT_EQ(window.flags(), Qt::Tool | Qt::WindowStaysOnTopHint);
    services.setLevel(window, WindowLevel::normal);
    EXPECT_EQ(window.flags(), Qt::WindowFlags(Qt::Tool));
    EXPECT_EQ(WindowServices::level(window), WindowLevel::normal);
}

}  // namespace
}  // namespace brevanto
