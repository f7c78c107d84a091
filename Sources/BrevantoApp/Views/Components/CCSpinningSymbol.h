#pragma once
// A symbol that turns continuously about its centre. Its speed eases towards
// the target speed (radians per second) with a time constant of a quarter
// second, rising or falling, so a new target never restarts the rotation; a
// target below 0.01 lets it coast to rest. It redraws at most twelve times a
// second, and not at all while at rest, hidden or under Reduce Motion (where
// it stands still at whatever angle it had).
//
// The motion lives in a small Phase record kept for the life of the widget.
// Time comes from the theme's animation clock, so tests move a manual clock
// and call tick().
#include <QFont>
#include <QWidget>

#include <optional>
#include <string>
#include <string_view>

#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Theme/Palette.h"

namespace brevanto {

class CCSpinningSymbol : public QWidget {
    Q_OBJECT
public:
    // A turning glyph is small and steady: twelve frames a second read as
    // smooth rotation at a fraction of the cost of repainting its card.
    static constexpr int framesPerSecond = 12;
    // Below this a speed counts as rest (radians per second).
    static constexpr double restSpeed = 0.01;
    // The longest step one frame takes, however long since the last (seconds).
    static constexpr double maxFrameStep = 0.1;

    struct Phase {
        double angle = 0;     // radians, in [0, 2π)
        double velocity = 0;  // radians per second, the eased speed
        std::optional<double> lastTime;  // seconds, of the last frame

        // One frame at `now` (seconds) towards `target`; answers the angle.
        double advance(double now, double target, bool reduceMotion);
        // Whether frames would change nothing: the target is rest and the
        // symbol has come to rest.
        bool isAtRest(double target) const { return target < restSpeed && velocity < restSpeed; }
    };

    CCSpinningSymbol(std::string systemName, double angularVelocity, const QFont& font,
                     Theme::AdaptiveColor foreground, QWidget* parent = nullptr);

    void setAngularVelocity(double radiansPerSecond);
    double angularVelocity() const { return target_; }
    void setSystemName(std::string systemName);
    const std::string& systemName() const { return systemName_; }
    void setForeground(Theme::AdaptiveColor foreground);
    const Theme::AdaptiveColor& foreground() const { return foreground_; }

    const Phase& phase() const { return phase_; }
    // Paused: Reduce Motion is on, or the symbol rests with a resting target,
    // or it is hidden.
    bool isPaused() const;
    bool isTicking() const { return ticker_.isActive(); }
    // One timeline frame (the timer's; tests call it after moving the clock).
    void tick() { ticker_.tick(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void frame();
    void resumeIfMoving();

    std::string systemName_;
    double target_;
    Theme::AdaptiveColor foreground_;
    Phase phase_;
    Theme::FrameTicker ticker_;
};

}  // namespace brevanto
