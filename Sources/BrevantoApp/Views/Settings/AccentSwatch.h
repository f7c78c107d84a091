#pragma once
// One accent choice in the Settings form's swatch row: a 16-point disc of the
// choice's colour in a 24-point button, with a ring in the primary colour at
// 85 % around it while the choice is the selected one; the ring fades in and
// out with the snappy spring (the reduced-motion ease while Reduce Motion is
// on), redrawing only while it moves and is shown. A click assigns the
// choice (also when it is already selected). Its tooltip and accessible name
// are the choice's name (the form names it as an accent: "Graphite accent");
// the selected swatch carries the selected state.
//
// Around the 24-point button the swatch keeps a margin for the focus ring,
// a circle of its own just outside the selection ring, so a focused swatch
// is told from the selected one.
#include <QAbstractButton>
#include <QColor>

#include "BrevantoApp/Theme/Motion.h"

namespace brevanto {

class AccentSwatch : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int side = 24;
    static constexpr int discSide = 16;
    static constexpr double ringWidth = 1.5;
    // Room around the button for the focus ring (and a gap inside it).
    static constexpr int focusMargin = 3;
    static constexpr int frameSide = side + 2 * focusMargin;
    static constexpr int framesPerSecond = 60;

    AccentSwatch(const QString& name, const QColor& color, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    const QColor& color() const { return color_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // The ring's opacity now, 0 (none) to 1, and whether it is still moving.
    double ringOpacity() const;
    bool isAnimating() const;

    QSize sizeHint() const override { return {frameSide, frameSide}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QColor color_;
    bool selected_ = false;
    Theme::AnimatedValue ring_;
    Theme::FrameTicker ticker_;
};

}  // namespace brevanto
