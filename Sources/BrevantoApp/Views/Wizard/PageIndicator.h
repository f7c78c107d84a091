#pragma once
// The wizard's page dots: one per step, 6 points apart; the current step's
// dot is a 16-point accent capsule, the others 6-point dots in the tertiary
// colour. On a step change the capsule slides and stretches to its new place
// on the smooth spring (0.15 s under Reduce Motion). Hidden from assistive
// technologies.
#include <QWidget>

#include "BrevantoApp/Theme/Motion.h"

namespace brevanto {

class PageIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int dotSize = 6;
    static constexpr int currentWidth = 16;
    static constexpr int spacing = 6;
    static constexpr int framesPerSecond = 60;

    explicit PageIndicator(int count, QWidget* parent = nullptr);

    void setCurrent(int index, bool animated = true);
    int current() const { return current_; }
    // The position drawn now: the current index, or between two while moving.
    double shownPosition() const { return position_.value(Theme::animationNow()); }
    // The width dot `index` is drawn at when the capsule stands at `position`.
    static double dotWidth(int index, double position);
    void tick() { ticker_.tick(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int count_;
    int current_ = 0;
    Theme::AnimatedValue position_;
    Theme::FrameTicker ticker_;
};

}  // namespace brevanto
