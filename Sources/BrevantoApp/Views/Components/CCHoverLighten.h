#pragma once
// The control-centre hover wash: while the pointer is over a control, the
// control's own outline is laid over it filled with the primary colour at 6 %,
// faded in and out with the theme's snappy spring (0.15 s ease-in-out under
// Reduce Motion). Callers pass the control's outline (a capsule or a rounded
// rectangle) so the wash follows its edge.
//
// The wash is a child of the control kept above its other children; it takes
// no pointer events, so clicks reach the control as before.
//
// The menu-bar panel's buttons carry the other kind of wash: the system's
// quaternary fill laid behind the control's content (installBehind()), so the
// label stays as it is over a faint plate. That wash is the control's sibling,
// stacked just under it and following its place and visibility.
#include <QPointer>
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
    // Lays the quaternary-fill wash behind `control`, which must have a parent
    // widget; the wash goes with the control.
    static CCHoverLighten* installBehind(QWidget* control, Theme::SurfaceShape shape);

    bool hovering() const { return hovering_; }
    // Keeps the wash this far inside the control's edges (a control that
    // leaves room around its face, for a focus ring).
    void setMargins(QMarginsF margins);
    // The wash's opacity now, by the animation clock (behind the control: the
    // share of the quaternary fill's own strength).
    double opacity() const;
    bool isBehind() const { return behind_; }
    void tick() { ticker_.tick(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    CCHoverLighten(QWidget* control, Theme::SurfaceShape shape, bool behind);
    void setHovering(bool hovering);
    void followControl();

    QPointer<QWidget> control_;
    bool behind_;
    Theme::SurfaceShape shape_;
    QMarginsF margins_;
    bool hovering_ = false;
    Theme::AnimatedValue opacity_;
    Theme::FrameTicker ticker_;
};

}  // namespace brevanto
