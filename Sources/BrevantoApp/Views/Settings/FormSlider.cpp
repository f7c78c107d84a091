/*
 * Implements the slider's geometry, input and painting, plus an accessibility interface that reads
 * the same widget. A pointer position maps to a value through travelLeft, travelWidth and valueAt,
 * and a value maps back to the knob through fraction and knobCenter; both flip under right-to-left
 * layout. Every user path (press, drag, release, keys, assistive setCurrentValue) ends in
 * editValue, which fits the value and signals only a real change, while setValue only stores and
 * repaints.
 */
#include "BrevantoApp/Views/Settings/FormSlider.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Views/Components/AccessibleFactory.h"
#include "BrevantoApp/Views/Components/AccessibleText.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// Exposes the slider as a value control: interface_cast hands out the value interface, and the
// range, step and value are read live from the FormSlider.
class FormSliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit FormSliderAccessible(FormSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return slider()->accessibleValueText();
        if (t == QAccessible::Description) {
            return accessibility::descriptionOrValue(QAccessibleWidget::text(t), slider()->accessibleValueText());
        }
        return QAccessibleWidget::text(t);
    }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override {
        return accessibility::withHeadingLabel(*slider(), match, QAccessibleWidget::relations(match));
    }
    QVariant currentValue() const override {
        // Clamped because setValue() may hold a value outside the range; the reported value
        // matches where the knob is drawn.
        return std::clamp(slider()->value(), slider()->minimum(), slider()->maximum());
    }
    // Goes through editValue, so an assistive value is fitted and signalled like a key press.
    void setCurrentValue(const QVariant& value) override { slider()->editValue(value.toDouble()); }
    QVariant maximumValue() const override { return slider()->maximum(); }
    QVariant minimumValue() const override { return slider()->minimum(); }
    QVariant minimumStepSize() const override {
        // Without a step, a hundredth of the span: 0.01 for a 0...1 slider.
        return slider()->step().value_or((slider()->maximum() - slider()->minimum()) / 100);
    }

private:
    FormSlider* slider() const { return static_cast<FormSlider*>(widget()); }
};

// The track beyond the knob.
const Theme::AdaptiveColor& emptyTrack() {
    static const Theme::AdaptiveColor color = Theme::adaptive(QColor(0, 0, 0, 38), QColor(255, 255, 255, 50));
    return color;
}

}  // namespace

FormSlider::FormSlider(double minimum, double maximum, std::optional<double> step, QWidget* parent)
    : QWidget(parent),
      minimum_(minimum),
      maximum_(maximum),
      step_(step),
      value_(minimum) {
    // Around the knob.
    FocusRing::install(this, [this] {
        // Computed from knobCenter() when called, so the outline sits at the knob's position then;
        // radius 18 / 2 + 2.5 = 11.5.
        const QPointF knob = knobCenter();
        const double r = knobSide / 2.0 + 2.5;
        QPainterPath ring;
        ring.addEllipse(knob, r, r);
        return FocusRing::Outline{ring};
    });
    installAccessibleInterface<FormSlider, FormSliderAccessible>();
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_NoSystemBackground);
    // Colours are resolved while painting, so a repaint is all an appearance change needs.
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void FormSlider::setValue(double value) {
    if (value == value_) return;
    value_ = value;
    update();
}

void FormSlider::setAccessibleValueText(const QString& text) {
    // Read when asked: a new text follows the user's move (told by it) or
    // another setting (the temperature unit), which tells nothing here.
    accessibleValue_ = text;
}

double FormSlider::fitted(double value) const {
    double v = std::clamp(value, minimum_, maximum_);
    // Clamped, then snapped to the nearest whole step from the minimum and clamped again, since
    // rounding can pass the end. Over 0...1 with step 0.4, a value of 1 becomes round(2.5) = 3
    // steps = 1.2, which is clamped back to 1.
    if (step_ && *step_ > 0) v = std::clamp(minimum_ + std::round((v - minimum_) / *step_) * *step_, minimum_, maximum_);
    return v;
}

double FormSlider::fraction(double value) const {
    // An empty or inverted range, or a NaN or infinite value, draws the knob at the leading end;
    // 75 over 50...100 gives 0.5.
    if (!(maximum_ > minimum_) || !std::isfinite(value)) return 0;
    return std::clamp((value - minimum_) / (maximum_ - minimum_), 0.0, 1.0);
}

double FormSlider::travelLeft() const { return knobSide / 2.0 + 1; }

// Travel starts half a knob plus 1 in from each side and is at least 1 wide, so valueAt never
// divides by zero; 200 wide gives 200 − 2 × 10 = 180.
double FormSlider::travelWidth() const { return std::max(1.0, width() - 2 * travelLeft()); }

double FormSlider::valueAt(double x) const {
    double f = std::clamp((x - travelLeft()) / travelWidth(), 0.0, 1.0);
    if (layoutDirection() == Qt::RightToLeft) f = 1 - f;
    // At x = 100 on a 200-wide slider over 50...100: (100 − 10) / 180 = 0.5, giving 75 before
    // fitting.
    return fitted(minimum_ + f * (maximum_ - minimum_));
}

QPointF FormSlider::knobCenter() const {
    double f = fraction(value_);
    if (layoutDirection() == Qt::RightToLeft) f = 1 - f;
    return {travelLeft() + f * travelWidth(), height() / 2.0};
}

void FormSlider::editValue(double value) {
    const double next = fitted(value);
    // An edit that lands on the value held (Up at the maximum, a drag within one step) announces
    // and signals nothing.
    if (next == value_) return;
    value_ = next;
    update();
    // The user's move, told once by the value change.
    accessibility::announce(this, QAccessible::ValueChanged);
    emit valueEdited(next);
}

QSize FormSlider::sizeHint() const { return {200, knobSide + 6}; }

QSize FormSlider::minimumSizeHint() const { return {minimumWidth, knobSide + 6}; }

void FormSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // dragging_ is set and editingChanged(true) is sent before the first valueEdited, so listeners
    // see isDragging() even during the press's own edit.
    dragging_ = true;
    emit editingChanged(true);
    editValue(valueAt(event->position().x()));
}

void FormSlider::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) editValue(valueAt(event->position().x()));
}

void FormSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && dragging_) {
        editValue(valueAt(event->position().x()));
        // The release position is applied before the drag ends, so the last valueEdited still
        // arrives while isDragging() is true.
        endDrag();
    }
}

void FormSlider::hideEvent(QHideEvent* event) {
    // A slider hidden mid-drag gets no release, so the drag is closed here and
    // editingChanged(false) is still sent.
    endDrag();
    QWidget::hideEvent(event);
}

void FormSlider::endDrag() {
    // Does nothing when no drag is open, so release and hide never report the end twice.
    if (!dragging_) return;
    dragging_ = false;
    emit editingChanged(false);
}

void FormSlider::keyPressEvent(QKeyEvent* event) {
    const double span = maximum_ - minimum_;
    // Without a step, a hundredth of the span; a page is a tenth, never less than the small move:
    // over 40...110 with step 1, that is 1 and 7.
    const double small = step_.value_or(span / 100);
    const double large = std::max(small, span / 10);
    // Moves start from the value as drawn, so a held value above the range steps down from the
    // maximum.
    const double shown = std::clamp(value_, minimum_, maximum_);
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    switch (event->key()) {
    // Left and Right follow the layout direction; Up and Down always raise and lower.
    case Qt::Key_Left: editValue(shown + (mirrored ? small : -small)); break;
    case Qt::Key_Right: editValue(shown + (mirrored ? -small : small)); break;
    case Qt::Key_Down: editValue(shown - small); break;
    case Qt::Key_Up: editValue(shown + small); break;
    case Qt::Key_PageDown: editValue(shown - large); break;
    case Qt::Key_PageUp: editValue(shown + large); break;
    case Qt::Key_Home: editValue(minimum_); break;
    case Qt::Key_End: editValue(maximum_); break;
    // Other keys go to QWidget unaccepted, so Tab and the rest keep their usual handling.
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void FormSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.45);
    const double y = height() / 2.0;
    const QRectF track(travelLeft(), y - trackHeight / 2.0, travelWidth(), trackHeight);
    const QPointF knob = knobCenter();
    painter.setPen(Qt::NoPen);
    painter.setBrush(emptyTrack().resolve(this));
    painter.drawRoundedRect(track, trackHeight / 2.0, trackHeight / 2.0);
    // The filled part runs from the leading end to the knob.
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    // Right-to-left, the fill runs from the knob to the right end.
    const QRectF filled = mirrored ? QRectF(QPointF(knob.x(), track.top()), track.bottomRight())
                                   : QRectF(track.topLeft(), QPointF(knob.x(), track.bottom()));
    painter.setBrush(Theme::accent());
    painter.drawRoundedRect(filled, trackHeight / 2.0, trackHeight / 2.0);

    const QRectF knobRect(knob.x() - knobSide / 2.0, knob.y() - knobSide / 2.0, knobSide, knobSide);
    // A soft shadow under the knob, then the knob with a hairline rim.
    painter.setBrush(QColor(0, 0, 0, 22));
    // Two offset ellipses below the knob make the shadow; the white knob is inset 0.25 so its
    // 0.5-wide rim stays inside the knob's rect.
    painter.drawEllipse(knobRect.adjusted(-1, -0.5, 1, 1.5));
    painter.setBrush(QColor(0, 0, 0, 30));
    painter.drawEllipse(knobRect.translated(0, 0.5));
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0, 0, 0, 28), 0.5));
    painter.drawEllipse(knobRect.adjusted(0.25, 0.25, -0.25, -0.25));
}

}  // namespace brevanto
