#pragma once
// The panel's fixed-speed slider: the caption "Fan speed" with a readout at
// its trailing end, over a control-centre slider. At rest the slider shows
// where the fans are and the readout invites a drag; during a drag the
// readout and the slider's own trailing text preview the speed a release will
// lock; only the release writes, locking every fan at that speed. Nothing is
// written while the user drags, and the engine does not move the thumb then.
//
// The slider is placed from the engine when the panel appears, when the
// active profile changes and when the manual targets change, never because a
// fan's speed moved; so under automatic or curve control it keeps the mean
// speed of the last such moment.
#include <QWidget>

#include <string>

#include "BrevantoApp/Views/Components/CoalescedRefresh.h"
#include "BrevantoApp/Views/Panel/MenuBarPanelLogic.h"

namespace brevanto {

class BrevantoEngine;
class CCSliderTrack;
class ShrinkingLabel;

class PanelSpeedSection final : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 8;
    static constexpr double initialValue = 0.5;

    struct Presentation {
        QString readout;             // the trailing text of the caption row
        std::string trailingSymbol;  // the slider's trailing symbol
        QString accessibleHint;      // empty under manual control
        bool operator==(const Presentation&) const = default;
    };
    static Presentation present(bool dragging, bool manualControl, double sliderValue,
                                const MenuBarPanelLogic::FanBounds& bounds);

    // Over the engine, which must outlive the section.
    explicit PanelSpeedSection(BrevantoEngine& engine, QWidget* parent = nullptr);

    double sliderValue() const { return value_; }
    bool isDragging() const { return dragging_; }
    const Presentation& presentation() const { return presentation_; }
    CCSliderTrack* slider() const { return slider_; }
    ShrinkingLabel* readout() const { return readout_; }
    void refresh() { refresh_.run(); }

private:
    void reload();
    void sync();
    void editingChanged(bool editing);

    BrevantoEngine& engine_;
    double value_ = initialValue;
    bool dragging_ = false;
    bool syncPending_ = false;
    // The last placement found no fans to place the slider from.
    bool awaitingFans_ = false;
    Presentation presentation_;
    CCSliderTrack* slider_;
    ShrinkingLabel* readout_;
    CoalescedRefresh refresh_;
};

}  // namespace brevanto
