/*
 * Draws a round accent-colour button: a filled disc with a faint rim, and a selection ring whose
 * opacity animates toward 1 when selected and 0 when not. setSelected sets the ring's target, or
 * jumps to it while the swatch is hidden, starts the frame ticker while the animation runs, and
 * notifies accessibility of the change; paintEvent reads the current ring value on each frame.
 * Clicks count only inside the circle, and an accessible interface reports the button as
 * selectable and selected, with a press action that clicks it.
 */
#include "BrevantoApp/Views/Settings/AccentSwatch.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Views/Components/AccessibleFactory.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

class AccentSwatchAccessible final : public QAccessibleWidget {
public:
    explicit AccentSwatchAccessible(AccentSwatch* swatch) : QAccessibleWidget(swatch, QAccessible::Button) {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        // Read from the swatch on each query, so it always matches the swatch's current selection.
        s.selected = static_cast<AccentSwatch*>(widget())->isSelected();
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // Goes through click(), so an accessibility press emits the same signals as a mouse click.
        if (name == pressAction()) static_cast<AccentSwatch*>(widget())->click();
    }
};

}  // namespace

AccentSwatch::AccentSwatch(const QString& name, const QColor& color, QWidget* parent)
    : QAbstractButton(parent),
      color_(color),
      ring_(Theme::Animation::spring(Theme::snappy), 0.0),
      ticker_(
          framesPerSecond, [this] { return isAnimating() && isVisible(); }, [this] { update(); }, this) {
    // Outside the selection ring, with a gap of the ground between them.
    FocusRing::install(this, [this] {
        // Half the frame side less half the focus ring's width, so the ring's stroke stays inside
        // the frame.
        const double r = frameSide / 2.0 - FocusRing::width / 2;
        QPainterPath ring;
        ring.addEllipse(QRectF(rect()).center(), r, r);
        return FocusRing::Outline{ring};
    });
    installAccessibleInterface<AccentSwatch, AccentSwatchAccessible>();
    setAccessibleName(name);
    setToolTip(name.toHtmlEscaped());
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(frameSide, frameSide);
    // Repaints on appearance changes, since the ring colour is resolved from the theme in each
    // paint.
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void AccentSwatch::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

void AccentSwatch::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    // A swatch not on screen (the first state it is given included) takes the
    // new state at once; one in view moves to it.
    const double target = selected ? 1.0 : 0.0;
    if (isVisible()) {
        ring_.setTarget(target, Theme::animationNow(), Theme::reduceMotion());
    } else {
        // A fresh value already at its target, so a hidden swatch has no animation to run.
        ring_ = Theme::AnimatedValue(Theme::Animation::spring(Theme::snappy), target);
    }
    update();
    if (isAnimating()) ticker_.start();
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

// Clamped so the opacity, and the alpha derived from it, stays within 0 to 1 whatever the animated
// value is.
double AccentSwatch::ringOpacity() const { return std::clamp(ring_.value(Theme::animationNow()), 0.0, 1.0); }

bool AccentSwatch::isAnimating() const { return ring_.isAnimating(Theme::animationNow()); }

bool AccentSwatch::hitButton(const QPoint& pos) const {
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    // Only points inside the circle of diameter side hit, so the square frame's corners are not
    // clickable.
    return d.x() * d.x() + d.y() * d.y() <= (side / 2.0) * (side / 2.0);
}

void AccentSwatch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const QPointF centre = bounds.center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawEllipse(centre, discSide / 2.0, discSide / 2.0);
    // A faint rim keeps a pale disc apart from a pale ground.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
    painter.drawEllipse(centre, discSide / 2.0 - 0.25, discSide / 2.0 - 0.25);
    if (const double opacity = ringOpacity(); opacity > 0) {
        QColor ring = Theme::primary().resolve(this);
        // At full opacity the ring has 85% alpha, scaled down with the animation.
        ring.setAlphaF(float(0.85 * opacity));
        painter.setPen(QPen(ring, ringWidth));
        const double r = side / 2.0 - ringWidth / 2;  // stroked inside the 24-point circle
        painter.drawEllipse(centre, r, r);
    }
}

}  // namespace brevanto
