#pragma once
// The menu-bar panel over the real engine and its control loop on the
// simulated Mac, offscreen: the scene environment records what the panel asks
// of the application (windows, activation, quit), and the panel is shown as a
// window of its own, as in the "Panel Preview" window.
#include "BrevantoApp/Views/Components/SimulatedMacViewSupport.h"

#include <QAccessible>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "BrevantoApp/Views/Panel/BrevantoMenuBarView.h"
#include "BrevantoShared/BrevantoXPCProtocol.h"
#include "Platform/Foundation/UserDefaults.h"

namespace brevanto::test {

class PanelFixture : public SimulatedMacView {
protected:
    explicit PanelFixture(bool started = true) : SimulatedMacView(started) {}

    void SetUp() override {
        SimulatedMacView::SetUp();
        environment.engine = machine->engine.get();
        environment.selectedSection = &section;
        environment.openWindow = [this](std::string_view id) { asked.push_back("open " + std::string(id)); };
        environment.activateApplication = [this] { asked.emplace_back("activate"); };
        environment.terminateApplication = [this] { asked.emplace_back("quit"); };
    }
    void TearDown() override {
        panel.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SimulatedMacView::TearDown();
    }

    // A fresh panel, shown; with a bridge, as the status item's popover makes it.
    BrevantoMenuBarView& open(bool withBridge = false) {
        std::optional<MenuBarPanelBridge> bridge;
        if (withBridge) {
            bridge = MenuBarPanelBridge{[this] { asked.emplace_back("bridge open"); },
                                        [this] { asked.emplace_back("bridge close"); }};
        }
        panel = std::make_unique<BrevantoMenuBarView>(environment, bridge);
        panel->show();
        settle();
        return *panel;
    }
    // The panel's queued refreshes.
    static void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
    std::size_t helperMessages(std::string_view selector) const {
        return machine->helper.daemon->messagesReceived(selector);
    }

    static QAccessibleInterface* accessible(QWidget* widget) { return QAccessible::queryAccessibleInterface(widget); }
    static QString spoken(QWidget* widget, QAccessible::Text text) { return accessible(widget)->text(text); }

    std::shared_ptr<InMemoryUserDefaults> viewDefaults = std::make_shared<InMemoryUserDefaults>();
    SelectedSection section{viewDefaults};
    SceneEnvironment environment;
    std::vector<std::string> asked;
    std::unique_ptr<BrevantoMenuBarView> panel;
};

}  // namespace brevanto::test
