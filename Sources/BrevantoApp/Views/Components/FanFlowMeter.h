#pragma once
// One fan at a glance: a fan glyph that spins faster the faster the fan runs,
// the speed as a large figure, and a thin track that fills with the fan's
// place in its own speed range, with a small notch where the fan is being
// driven to. Two styles:
//
//   regular  (the dashboard, one per fan)  glyph, figure, "RPM"; the track;
//            the fan's name; and, while the fans are under manual control,
//            the fan's own target slider, which slides in from the top. The
//            glyph stands still while the main window is hidden.
//   mini     (the menu-bar panel's hero)   glyph and figure; a short track
//            without the notch; never a slider; the glyph always spins.
//
// The caller passes the fan as it last read it (setFan(), one per change of
// the engine's fans); the meter itself reads whether manual control is in
// force, whether the main window is visible and the fan's manual target, and
// writes the target only when the user moves the slider (with the wheel only
// once the slider is focused: over the scrolling page the wheel scrolls). A
// speed that is not a finite number within the range of a 64-bit integer
// shows "--" and rests at the empty end of the track.
//
// For assistive technologies the whole meter is one element, named
// "<fan>, <speed> RPM[, target <target>]" when asked (the speed changes by
// itself, so no change of it is announced); while the slider shows, the
// element groups the slider as its one child, named "<fan> target RPM" and
// read as "<target> RPM", which takes the focus and new values as any slider
// does. Out of sight the slider is left as it is, and catches up with the
// engine as it comes back into sight.
#include <QString>
#include <QWidget>

#include <numbers>
#include <optional>
#include <span>
#include <vector>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Views/Components/CoalescedRefresh.h"
#include "BrevantoApp/Views/Components/ThemedSlider.h"
#include "BrevantoShared/SensorModels.h"

class QLayout;

namespace brevanto {

class CCSpinningSymbol;
class RevealBox;
class ShrinkingLabel;
class ThemedLabel;

// The meter's track: a groove, the fill growing from the leading edge and,
// when allowed and wanted, the target notch, taller than the track. The fill
// moves on the smooth spring, the notch on the snappy one.
class FanFlowTrack : public QWidget {
    Q_OBJECT
public:
    // The fill follows a speed that changes on every pass, so it moves much
    // of the time, slowly: 15 frames a second keep it smooth at a quarter of
    // the cost of repainting the card over the backdrop at full rate.
    static constexpr int framesPerSecond = 15;
    static constexpr double notchWidth = 2;
    static constexpr double notchHeight = 7;
    static constexpr double grooveOpacity = 0.12;
    static constexpr double fillOpacity = 0.55;
    static constexpr double notchOpacity = 0.6;
    // Points a fill or notch must move to glide there rather than jump.
    static constexpr double glideThreshold = 2;

    // A track `width` × `height` points; with `showsTargetTick` it has room
    // for the notch above and below.
    FanFlowTrack(double width, double height, bool showsTargetTick, QWidget* parent = nullptr);

    // Moves the fill and the notch (animated unless `animated` is false). A
    // move of under `glideThreshold` points is drawn at once.
    void setFractions(double current, double target, bool showsNotch, bool animated = true);

    double trackWidth() const { return width_; }
    double trackHeight() const { return height_; }
    // The fill's fraction and the notch's centre as drawn now.
    double displayedFill() const;
    std::optional<double> displayedNotchX() const;
    bool isAnimating() const;
    void tick() { ticker_.tick(); }

    // Where the notch of a target fraction sits on a track `width` wide: kept
    // 1 point inside either end, in the middle of a track 2 points or narrower.
    static double notchX(double width, double targetFraction);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double width_;
    double height_;
    bool showsTargetTick_;
    bool showsNotch_ = false;
    Theme::AnimatedValue fill_;
    Theme::AnimatedValue target_;
    Theme::FrameTicker ticker_;
};

class FanFlowMeter : public QWidget {
    Q_OBJECT
public:
    enum class Style { regular, mini };

    // Two turns a second at the top of the range (radians per second).
    static constexpr double fullSpeedSpin = 4 * std::numbers::pi;
    // Current and target this close (share of the range) draw no notch.
    static constexpr double notchThreshold = 0.0005;
    static constexpr int regularTrackWidth = 132;
    static constexpr int miniTrackWidth = 44;
    static constexpr int sliderWidth = 132;

    // What the meter shows for one fan.
    struct Presentation {
        QString name;
        QString speedText;  // whole RPM, or "--"
        // As wide as the widest figure of the fan's range ("0000" at least):
        // the room the figure keeps, so the meter keeps its width as the
        // speed crosses 1 000 RPM or the fan stops.
        QString speedTextToHold;
        double currentFraction = 0;
        double targetFraction = 0;
        bool showsTargetNotch = false;
        double glyphVelocity = 0;  // radians per second
        bool showsUnit = false;
        bool showsName = false;
        bool showsSlider = false;
        int sliderMinimum = 0;
        int sliderMaximum = 1;
        QString sliderAccessibleName;
        QString accessibilityLabel;
        bool operator==(const Presentation&) const = default;
    };

    // The pure step: the fan, the ids of all fans (ascending), the style, and
    // the engine's manual-control and main-window-visible states.
    static Presentation present(const FanStatus& fan, std::span<const int> sortedIDs, Style style,
                                bool manualControl, bool mainWindowVisible);
    // The share of `minRPM`...`maxRPM` that `rpm` stands at, 0...1; 0 for an
    // empty or reversed range and for a speed that is not a number.
    static double fraction(double rpm, double minRPM, double maxRPM);
    // `rpm` rounded half away from zero; none when it is not a finite number
    // within the range of a 64-bit integer.
    static std::optional<long long> wholeRPM(double rpm);
    // The figure: whole RPM in plain digits, or "--".
    static QString speedFigure(double rpm);
    // "<name>, <current> RPM", then ", target <target>" when `showTarget`.
    static QString accessibilityLabel(const QString& fanName, double currentRPM, double targetRPM, bool showTarget);
    // The track's height on a display of `devicePixelRatio`: 3 points (mini:
    // 2) snapped to whole pixels.
    static double trackHeight(Style style, double devicePixelRatio);

    // Over the engine, which must outlive the meter.
    FanFlowMeter(BrevantoEngine& engine, const FanStatus& fan, std::vector<int> sortedIDs, Style style,
                 QWidget* parent = nullptr);

    // The fan as the caller last read it.
    void setFan(const FanStatus& fan, std::vector<int> sortedIDs);
    const FanStatus& fan() const { return fan_; }
    Style style() const { return style_; }
    const Presentation& presentation() const { return presentation_; }
    // Reads the engine now and shows the result (the engine's changes arrive
    // here once per event-loop turn).
    void refresh();

    // The parts, for the pages that lay meters out and for tests.
    CCSpinningSymbol* glyph() const { return glyph_; }
    ShrinkingLabel* figure() const { return figure_; }
    FanFlowTrack* track() const { return track_; }
    ThemedLabel* nameLabel() const { return name_; }
    // The manual target slider, in its reveal box (regular style only).
    ThemedSlider* slider() const { return slider_; }
    RevealBox* sliderBox() const { return sliderBox_; }
    // Writes a new target for the fan, as a move of the slider does.
    void editTarget(double rpm);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildRegular();
    void buildMini();
    QLayout* buildFigureRow();
    void reload();
    void apply(bool animated);
    void syncSlider();

    BrevantoEngine& engine_;
    FanStatus fan_;
    std::vector<int> sortedIDs_;
    Style style_;
    Presentation presentation_;
    CoalescedRefresh refresh_;

    CCSpinningSymbol* glyph_ = nullptr;
    ShrinkingLabel* figure_ = nullptr;
    ThemedLabel* unit_ = nullptr;
    FanFlowTrack* track_ = nullptr;
    ThemedLabel* name_ = nullptr;
    ThemedSlider* slider_ = nullptr;
    RevealBox* sliderBox_ = nullptr;
};

}  // namespace brevanto
