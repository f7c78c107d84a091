#pragma once
// The one control through which the user moves the privileged helper towards
// the connected state. For the helper state the engine reports it offers the
// next step:
//
//   not registered, unavailable   "Install fan-control helper"   install
//   requires approval             "Approve in System Settings"   open approval
//   enabled                       spinner, ["Connecting…"], "Refresh"   refresh
//   connected                     nothing; the view takes no room
//
// The install and approve buttons take the accent-filled prominent look when
// asked; Refresh never does. A press only starts the action: the view changes
// when the engine publishes a new state, and a second press starts a newer
// attempt. The state is read again once per event-loop turn after it changes.
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Engine/SMCDriverActor.h"
#include "BrevantoApp/Views/Components/CoalescedRefresh.h"

class QHBoxLayout;

namespace brevanto {

class CCActionButton;
class CCActivityIndicator;
class ThemedLabel;

// What the view uses of the engine: the helper state with its change signal
// and the three actions that move it on.
class HelperStateActions {
public:
    virtual ~HelperStateActions() = default;
    virtual SMCDriverActor::HelperState helperState() const = 0;
    // Calls `slot` in `receiver`'s lifetime whenever the helper state changes.
    virtual QMetaObject::Connection onHelperStateChange(const QObject* receiver, std::function<void()> slot) const = 0;
    virtual void installHelper() = 0;
    virtual void openHelperApproval() = 0;
    virtual void refreshHelperState() = 0;
};

// The engine's helper state and actions.
class EngineHelperStateActions final : public HelperStateActions {
public:
    explicit EngineHelperStateActions(BrevantoEngine& engine) : engine_(engine) {}
    SMCDriverActor::HelperState helperState() const override { return engine_.helperState(); }
    QMetaObject::Connection onHelperStateChange(const QObject* receiver, std::function<void()> slot) const override {
        return engine_.helperState.onChange(receiver, std::move(slot));
    }
    void installHelper() override { engine_.installHelper(); }
    void openHelperApproval() override { engine_.openHelperApproval(); }
    void refreshHelperState() override { engine_.refreshHelperState(); }

private:
    BrevantoEngine& engine_;
};

class HelperStateActionView : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacingWithCaption = 8;
    static constexpr int spacingWithoutCaption = 10;

    // Over the engine, which must outlive the view.
    HelperStateActionView(BrevantoEngine& engine, bool prominent, bool showsConnectingCaption,
                          QWidget* parent = nullptr);
    HelperStateActionView(std::shared_ptr<HelperStateActions> actions, bool prominent, bool showsConnectingCaption,
                          QWidget* parent = nullptr);

    // The parts, for the pages that lay the view out and for tests.
    CCActionButton* installButton() const { return install_; }
    CCActionButton* approveButton() const { return approve_; }
    QWidget* connectingRow() const { return connecting_; }
    CCActivityIndicator* progressIndicator() const { return progress_; }
    ThemedLabel* connectingCaption() const { return caption_; }
    CCActionButton* refreshButton() const { return refresh_; }

    // Reads the helper state now and shows its step.
    void refresh();

private:
    void reload();

    std::shared_ptr<HelperStateActions> actions_;
    CCActionButton* install_;
    CCActionButton* approve_;
    QWidget* connecting_;
    CCActivityIndicator* progress_;
    ThemedLabel* caption_ = nullptr;
    CCActionButton* refresh_;
    CoalescedRefresh pendingRefresh_;
    bool hiddenWhileConnected_ = false;
    bool wasOnScreen_ = false;
};

}  // namespace brevanto
