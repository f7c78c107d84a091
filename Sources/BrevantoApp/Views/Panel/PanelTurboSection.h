#pragma once
// The panel's turbo group: the caption "Turbo" over a wide Turbo button and a
// square Cooldown button. Turbo switches every fan to full speed until turned
// off; Cooldown starts a timed turbo of the user's cooldown length, or
// cancels the one running. The Turbo button also tells what is happening: a
// spinning fan while turbo runs (faster the faster the fastest fan turns),
// and at its trailing end the cooldown's countdown ("Cooling · 4:59"), else
// the fastest fan's speed while turbo runs, else "Max cooling". The plates
// are glass; the engaged Turbo plate takes a faint fill with a bounce, the
// running Cooldown plate the accent colour with a white glyph.
//
// The countdown is read on the engine's wall clock and redrawn when its
// figure changes, only while a cooldown runs and the panel is shown.
#include <QTimer>
#include <QWidget>

#include <optional>

#include "BrevantoApp/Theme/Glass.h"
#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Views/Components/CoalescedRefresh.h"
#include "BrevantoApp/Views/Components/AccessibleButton.h"
#include "Platform/Foundation/Clock.h"

namespace brevanto {

class BrevantoEngine;
class CCSpinningSymbol;
class ShrinkingLabel;
class ThemedLabel;

class PanelTurboButton final : public AccessibleButton {
    Q_OBJECT
public:
    static constexpr int horizontalPadding = 10;
    static constexpr int verticalPadding = 5;
    static constexpr double cornerRadius = 6;
    static constexpr int framesPerSecond = 60;

    explicit PanelTurboButton(QWidget* parent = nullptr);

    // The first call shows at once; later the engaged fill moves on the bouncy spring.
    void setEngaged(bool engaged);
    // How strongly the engaged fill shows now.
    double engagedProgress() const;
    CCSpinningSymbol* glyph() const { return glyph_; }
    ShrinkingLabel* trailing() const { return trailing_; }
    void tick() { ticker_.tick(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CCSpinningSymbol* glyph_;
    ShrinkingLabel* trailing_;
    bool applied_ = false;
    Theme::AnimatedValue engaged_;
    Theme::GlassBackground glass_;
    Theme::FrameTicker ticker_;
};

class PanelCooldownButton final : public AccessibleButton {
    Q_OBJECT
public:
    static constexpr int side = 26;

    explicit PanelCooldownButton(QWidget* parent = nullptr);
    void setCoolingDown(bool coolingDown);
    bool isCoolingDown() const { return coolingDown_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool coolingDown_ = false;
    Theme::GlassBackground glass_;
};

class PanelTurboSection final : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 8;
    // The turbo glyph's speed: at least this, else 10 × the fastest fan's place in its range (rad/s).
    static constexpr double minimumSpin = 3;
    static constexpr double fullSpin = 10;

    struct Input {
        bool turboEngaged = false;
        std::optional<WallTime> cooldownEnd;
        WallTime now{};
        std::optional<double> fastestRPM;
        double fanFraction = 0;  // the fastest fan's place in its range, 0...1
    };
    struct Presentation {
        bool turboEngaged = false;
        bool coolingDown = false;
        bool showsGlyph = false;
        double glyphVelocity = 0;  // radians per second
        QString trailingText;
        bool trailingPrimary = false;  // else secondary
        QString turboValue;            // "On" or "Off"
        QString cooldownValue;
        QString cooldownToolTip;
        bool operator==(const Presentation&) const = default;
    };
    static Presentation present(const Input& input);
    // The time left as minutes and seconds ("4:59"; hours first from one hour
    // on), counted in whole seconds rounded up, so it reads 5:00 as a
    // five-minute cooldown starts and 0:01 in its last second.
    static QString countdownText(Duration remaining);

    // Over the engine, which must outlive the section.
    explicit PanelTurboSection(BrevantoEngine& engine, QWidget* parent = nullptr);

    const Presentation& presentation() const { return presentation_; }
    PanelTurboButton* turboButton() const { return turbo_; }
    PanelCooldownButton* cooldownButton() const { return cooldown_; }
    // Reads the engine and the clock now (what the countdown's timer does).
    void refresh() { refresh_.run(); }
    bool isCountingDown() const { return countdown_.isActive(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void reload();
    void scheduleCountdown();

    BrevantoEngine& engine_;
    Presentation presentation_;
    bool applied_ = false;
    PanelTurboButton* turbo_;
    PanelCooldownButton* cooldown_;
    QTimer countdown_;
    CoalescedRefresh refresh_;
};

}  // namespace brevanto
