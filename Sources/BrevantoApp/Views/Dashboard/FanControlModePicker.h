#pragma once
// The Dashboard's fan-control picker: "Automatic", "Quiet", "Balanced",
// "Max" and "Manual" side by side, the one the engine's state reads as
// highlighted (none when the engine runs something no segment names). Every
// click applies its segment through the engine, the highlighted one's too:
// "Quiet" over the capped Quiet preset lifts the cap, and "Balanced" over a
// custom mode (which runs on the balanced curve) ends the mode. The picker
// follows every change made elsewhere.
//
// While a dust cycle runs the picker is disabled, the reason in its tooltip
// and accessibility description: a mode chosen then would be replaced by the
// one the cycle hands back when it ends.
//
// For assistive technologies it is "Fan Control", each segment a radio button.
#include <QWidget>

#include <optional>

#include "BrevantoApp/Views/Components/CoalescedRefresh.h"
#include "BrevantoApp/Views/Dashboard/FanControlMode.h"

namespace brevanto {

class BrevantoEngine;
class SegmentedPicker;

class FanControlModePicker : public QWidget {
    Q_OBJECT
public:
    // The accessible name, not shown.
    static const QString& title();
    // The tooltip and accessibility description while a dust cycle runs.
    static const QString& disabledDuringDustCycle();

    // Over the engine, which must outlive the picker.
    explicit FanControlModePicker(BrevantoEngine& engine, QWidget* parent = nullptr);

    std::optional<FanMode> shownMode() const { return shown_; }
    SegmentedPicker* segments() const { return picker_; }
    // Reads the engine now.
    void refresh();

private:
    void picked(int index);

    BrevantoEngine& engine_;
    SegmentedPicker* picker_;
    std::optional<FanMode> shown_;
    bool first_ = true;
    CoalescedRefresh refreshLater_{this, [this] { refresh(); }};
};

}  // namespace brevanto
