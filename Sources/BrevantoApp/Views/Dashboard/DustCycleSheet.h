#pragma once
// The dust cycle's confirmation sheet: what the cycle does, then "Hold to
// Start" (a press held for 1.2 s starts it and closes the sheet), a caption,
// and "Cancel". While the engine would refuse a start (no fans, the helper
// not connected, manual control, turbo or a cooldown, a cycle already
// running) the hold control is disabled and the reason shows beneath it, so a
// refused start never looks like one that took.
//
// A window-modal dialog over the main window, opened with open() and deleted
// when closed; Escape and Cancel close it. It has no default button: Return
// starts nothing (on a focused Cancel it presses Cancel). Its ground is the engine's backdrop (the card colour under
// Reduce Transparency), its glass the engine's frost, set on the sheet itself.
#include <QDialog>

#include <optional>

#include "BrevantoApp/Engine/DustCycle.h"
#include "BrevantoApp/Views/Components/CoalescedRefresh.h"

class QPushButton;

namespace brevanto {

class BrevantoEngine;
class HoldToStartControl;
class ThemedLabel;

class DustCycleSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 380;
    static constexpr int padding = 20;
    static constexpr int spacing = 20;
    static constexpr int textWidth = 340;

    static const QString& title();
    static const QString& description();
    static const QString& note();
    static const QString& caption();
    // Why the engine would refuse a start, in words.
    static QString refusalText(DustCycle::StartRefusal refusal);

    // The engine must outlive the sheet.
    explicit DustCycleSheet(BrevantoEngine& engine, QWidget* parent = nullptr);

    HoldToStartControl* holdControl() const { return hold_; }
    ThemedLabel* refusalLabel() const { return refusal_; }
    QPushButton* cancelButton() const { return cancel_; }
    // Reads the engine now.
    void refresh();

private:
    void start();

    BrevantoEngine& engine_;
    HoldToStartControl* hold_ = nullptr;
    ThemedLabel* refusal_ = nullptr;
    QPushButton* cancel_ = nullptr;
    CoalescedRefresh refreshLater_{this, [this] { refresh(); }};
};

}  // namespace brevanto
