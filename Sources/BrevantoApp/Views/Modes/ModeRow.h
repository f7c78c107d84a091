#pragma once
// One line of the Modes page: the mode's symbol chip, its name over its
// sensor and that sensor's temperature, its speed, and a checkmark while it
// is the active mode, all one button that engages the mode; then an edit and
// a delete button. It changes nothing itself: it asks, and the page acts.
// apply() updates it in place; becoming active or inactive tints the chip and
// shows or hides the checkmark with the theme's snappy spring (a short ease
// under Reduce Motion).
#include <QWidget>

#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Views/Modes/ModeRowPresenter.h"

namespace brevanto {

class AccessibleButton;
class SensorIconChip;
class SymbolButton;
class SymbolView;
class ThemedLabel;

class ModeRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 10;
    static constexpr int verticalPadding = 8;
    static constexpr int horizontalPadding = 6;
    static constexpr double cornerRadius = 7;
    static constexpr int framesPerSecond = 60;

    explicit ModeRow(QWidget* parent = nullptr);

    // Shows `state`; the first state shows at once, later changes of the
    // active mark animate.
    void apply(const ModeRowState& state);
    const ModeRowState& state() const { return state_; }
    const Uuid& modeID() const { return state_.id; }

    AccessibleButton* engageButton() const { return engage_; }
    SymbolButton* editButton() const { return edit_; }
    SymbolButton* deleteButton() const { return delete_; }
    SensorIconChip* chip() const { return chip_; }
    ThemedLabel* nameLabel() const { return name_; }
    ThemedLabel* sensorLabel() const { return sensor_; }
    ThemedLabel* temperatureLabel() const { return temperature_; }
    ThemedLabel* speedLabel() const { return speed_; }
    SymbolView* checkmark() const { return checkmark_; }

    // How far the active look is shown now, 0...1.
    double activeProgress() const;
    void tick() { ticker_.tick(); }

signals:
    void engageRequested();
    void editRequested();
    void deleteRequested();

private:
    void showActiveProgress();

    ModeRowState state_;
    bool applied_ = false;
    AccessibleButton* engage_;
    SensorIconChip* chip_;
    ThemedLabel* name_;
    ThemedLabel* sensor_;
    ThemedLabel* temperature_;
    ThemedLabel* speed_;
    SymbolView* checkmark_;
    SymbolButton* edit_;
    SymbolButton* delete_;
    Theme::AnimatedValue active_;
    Theme::FrameTicker ticker_;
};

}  // namespace brevanto
