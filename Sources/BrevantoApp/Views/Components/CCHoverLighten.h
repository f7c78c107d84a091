#pragma once
// The control-centre hover wash: while the pointer is over a control, the
// control's own outline is laid over it filled with the primary colour at 6 %,
// faded in and out with the theme's snappy spring (0.15 s ease-in-out under
// Reduce Motion). Callers pass the control's outline (a capsule or a rounded
// rectangle) so the wash follows its edge.
//
// The wash is a child of the control kept above its other children; it takes
// no pointer events, so clicks reach the control as before.
#include <QWidget>

#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Theme/Shadows.h"

namespace brevanto {

class CCHoverLighten final : public QWidget {
    Q_OBJECT
public:
    static constexpr double hoverOpacity = 0.06;
    static constexpr int framesPerSecond = 60;

    // Lays the wash over `control`; the control owns it.
    static CCHoverLighten* install(QWidget* control, Theme::SurfaceShape shape);

    bool hovering() const { return hovering_; }
    // Keeps the wash this far inside the control's edges (a control that
    // leaves room around its face, for a focus ring).
    void setMargins(QMarginsF margins);
    // The wash's opacity now, by the animation clock.
    double opacity() const;
    void tick() { ticker_.tick(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    CCHoverLighten(QWidget* control, Theme::SurfaceShape shape);
    void setHovering(bool hovering);

    Theme::SurfaceShape shape_;
    QMarginsF margins_;
    bool hovering_ = false;
    Theme::AnimatedValue opacity_;
    Theme::FrameTicker ticker_;
};

}  // namespace brevanto
