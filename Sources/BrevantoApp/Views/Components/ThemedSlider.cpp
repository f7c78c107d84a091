/*
 * Draws a slider as a groove, an accent fill and a round knob, while leaving geometry and input to
 * QSlider and the current style. knobRect() starts from the style's handle rectangle, and
 * grooveRect() and fillRect() follow from the knob's centre, so the painted knob always sits where
 * presses and drags land. paintEvent() reads only these three rectangles. A private accessible
 * class reports the value text, the range and the step, and it can name a parent other than the
 * widget's own.
 */
#include "BrevantoApp/Views/Components/ThemedSlider.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionSlider>

#include <algorithm>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/Glass.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Views/Components/AccessibleText.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// Clamps alpha to 0..1 before setting it, so a computed strength outside that range cannot wrap
// around or be rejected.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

// The standard slider's interface, with the value text the screen stands for
// and the parent it is found in.
class ThemedSliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ThemedSliderAccessible(ThemedSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    // Only the value interface is answered here; every other interface type is left to
    // QAccessibleWidget.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessibleInterface* parent() const override {
        // The accessible parent is held as a QPointer, so once that element is destroyed this
        // falls back to the widget's own parent.
        if (QWidget* element = slider()->accessibleParent()) return QAccessible::queryAccessibleInterface(element);
        return QAccessibleWidget::parent();
    }
    QString text(QAccessible::Text t) const override {
        // The value text comes from setValueText()'s function, or is the bare number when no
        // function was given.
        if (t == QAccessible::Value) return slider()->valueText();
        if (t == QAccessible::Description) {
            return accessibility::descriptionOrValue(QAccessibleWidget::text(t), slider()->valueText());
        }
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return slider()->value(); }
    // Any value that cannot be converted becomes 0 through toInt(), and QSlider then clamps it
    // into the slider's range.
    void setCurrentValue(const QVariant& value) override { slider()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return slider()->maximum(); }
    QVariant minimumValue() const override { return slider()->minimum(); }
    QVariant minimumStepSize() const override { return slider()->singleStep(); }

private:
    // The cast holds because the constructor creates this interface only for a ThemedSlider.
    ThemedSlider* slider() const { return static_cast<ThemedSlider*>(widget()); }
};

}  // namespace

ThemedSlider::ThemedSlider(Qt::Orientation orientation, QWidget* parent)
    : QSlider(orientation, parent) {
    // Around the knob.
    FocusRing::install(this, [this] {
        QPainterPath ring;
        // The ring is a circle 2 px outside the knob, and it is rebuilt on each call, so it
        // follows the knob as the value changes.
        ring.addEllipse(knobRect().adjusted(-2, -2, 2, 2));
        return FocusRing::Outline{ring};
    });
    installAccessibleInterface<ThemedSlider, ThemedSliderAccessible>();
    // The widget paints only the groove and the knob; without a system background, whatever lies
    // behind it shows through.
    setAttribute(Qt::WA_NoSystemBackground);
    // Hover events are turned on here, which plain widgets do not get by default.
    setAttribute(Qt::WA_Hover);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void ThemedSlider::setValueText(std::function<QString(int)> text) { valueText_ = std::move(text); }

// Falls back to QString::number(), so a slider with no text function reads out, for example, "42".
QString ThemedSlider::valueText() const { return valueText_ ? valueText_(value()) : QString::number(value()); }

QRect ThemedSlider::handleRect() const {
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
}

QRectF ThemedSlider::knobRect() const {
    const QRectF handle(handleRect());
    // Example: with width 100 and d 16, the centre is clamped to 8..92. With width 10, max(8, 2)
    // makes the range 8..8, so the knob is pinned at 8 and spills past the far edge.
    const double d = knobDiameter;
    // Where the style puts its handle (so presses and drags agree with what is
    // drawn), kept whole inside the widget.
    const auto within = [d](double c, double length) { return std::clamp(c, d / 2, std::max(d / 2, length - d / 2)); };
    const QPointF centre = orientation() == Qt::Horizontal
                               ? QPointF(within(handle.center().x(), width()), height() / 2.0)
                               : QPointF(width() / 2.0, within(handle.center().y(), height()));
    return {centre.x() - d / 2, centre.y() - d / 2, d, d};
}

QRectF ThemedSlider::grooveRect() const {
    // The groove spans the knob's whole travel, from one centre to the other end's.
    const double inset = knobDiameter / 2.0 - grooveHeight / 2;
    if (orientation() == Qt::Horizontal) {
        return {inset, (height() - grooveHeight) / 2, std::max(0.0, width() - 2 * inset), grooveHeight};
    }
    return {(width() - grooveHeight) / 2, inset, grooveHeight, std::max(0.0, height() - 2 * inset)};
}

QRectF ThemedSlider::fillRect() const {
    const QRectF groove = grooveRect();
    const QPointF knob = knobRect().center();
    if (orientation() == Qt::Horizontal) {
        // From the leading edge (the right one in a right-to-left layout) to the knob.
        const bool fromRight = (layoutDirection() == Qt::RightToLeft) != invertedAppearance();
        // The knob's centre is clamped to the groove so the fill width can never be negative.
        const double x = std::clamp(knob.x(), groove.left(), groove.right());
        return fromRight ? QRectF(x, groove.top(), groove.right() - x, groove.height())
                         : QRectF(groove.left(), groove.top(), x - groove.left(), groove.height());
    }
    // Vertical: from the bottom up, unless inverted.
    const double y = std::clamp(knob.y(), groove.top(), groove.bottom());
    return invertedAppearance() ? QRectF(groove.left(), groove.top(), groove.width(), y - groove.top())
                                : QRectF(groove.left(), y, groove.width(), groove.bottom() - y);
}

QSize ThemedSlider::sizeHint() const {
    const QSize base = QSlider::sizeHint();
    // The thickness is the knob plus 2 px on each side, which gives room for the focus ring around
    // it.
    const int thick = knobDiameter + 4;
    return orientation() == Qt::Horizontal ? QSize(base.width(), thick) : QSize(thick, base.height());
}

QSize ThemedSlider::minimumSizeHint() const {
    const int thick = knobDiameter + 4;
    // Along its length it needs at least two knob diameters, 32 px, so the knob has some travel.
    return orientation() == Qt::Horizontal ? QSize(2 * knobDiameter, thick) : QSize(thick, 2 * knobDiameter);
}

void ThemedSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Lowering the opacity dims everything painted below, so the disabled look needs no separate
    // colours.
    if (!isEnabled()) painter.setOpacity(0.45);
    const bool dark = Theme::isDark(this);
    const auto capsule = Theme::SurfaceShape::capsule();

    painter.fillPath(capsule.path(grooveRect()), withAlpha(Theme::primary().resolve(this), grooveOpacity));
    const QRectF fill = fillRect();
    // An empty fill at the minimum is skipped so no zero-size capsule is painted.
    if (fill.width() > 0 && fill.height() > 0) painter.fillPath(capsule.path(fill), Theme::accent());

    const QRectF knob = knobRect();
    // A soft shadow under the knob, then the knob with its hairline edge.
    for (int i = 3; i >= 1; --i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, dark ? 30 : 18));
        painter.drawEllipse(knob.adjusted(-i * 0.5, -i * 0.5 + 1, i * 0.5, i * 0.5 + 1));
    }
    const bool pressed = isSliderDown();
    QColor face = dark ? QColor(214, 214, 218) : QColor(255, 255, 255);
    // The knob face darkens by 12% in the dark appearance or 6% in the light one while it is held
    // down.
    if (pressed) face = face.darker(dark ? 112 : 106);
    painter.setBrush(face);
    painter.setPen(QPen(withAlpha(QColor(0, 0, 0), dark ? 0.35 : 0.16), 0.75));
    // The half-pixel inset keeps the 0.75 px edge stroke inside the knob's square.
    painter.drawEllipse(knob.adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace brevanto
