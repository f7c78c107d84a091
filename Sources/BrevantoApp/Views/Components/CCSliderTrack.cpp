/*
 * Implements the control-centre slider and its accessible interface. Pointer presses and drags go
 * through dragTo() and endDrag(); keys and assistive technologies go through editValue(). Each
 * path calls setValue(), announces a change only when the stored value moved, and emits
 * valueEdited while editingChanged is true. paintEvent draws the glass, the fill from fillRect(),
 * the leading icon and whatever trailingPlace() puts at the trailing end, all mirrored in a
 * right-to-left layout.
 */
#include "BrevantoApp/Views/Components/CCSliderTrack.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibleFactory.h"
#include "BrevantoApp/Views/Components/AccessibleText.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace CCSliderTrackInk {

const Theme::AdaptiveColor& valueFill() {
    static const Theme::AdaptiveColor c =
        Theme::adaptive(Theme::Rgb{0.239, 0.259, 0.298, 1}.color(), QColor(255, 255, 255));
    return c;
}

const Theme::AdaptiveColor& glyphInk() {
    static const Theme::AdaptiveColor c = Theme::adaptive(QColor(255, 255, 255), Theme::Rgb{0, 0, 0, 0.6}.color());
    return c;
}

}  // namespace CCSliderTrackInk

namespace {

// NaN becomes 0 and anything else is clamped: 1.3 gives 1, −0.2 gives 0.
double clamped01(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0); }

// What assistive technologies see: a slider over 0...1 named by the label,
// whose value text (also its description) is what the slider stands for.
class SliderAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SliderAccessible(CCSliderTrack* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // Hands out the value interface so assistive technologies can read and set the value.
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return slider()->label().value_or(QString());
        if (t == QAccessible::Value) return slider()->valueText();
        if (t == QAccessible::Description) {
            const QString own = QAccessibleWidget::text(t);
            // The widget's own description is preferred, then the hint; either one goes to
            // descriptionOrValue with the value text.
            return accessibility::descriptionOrValue(own.isEmpty() ? slider()->hint() : own, slider()->valueText());
        }
        return QAccessibleWidget::text(t);
    }
    // Reports the clamped value that is drawn, while value() keeps what was set.
    QVariant currentValue() const override { return clamped01(slider()->value()); }
    // A value set by assistive technology is a user edit: it is clamped and signalled like a key
    // press.
    void setCurrentValue(const QVariant& value) override { slider()->editValue(value.toDouble()); }
    QVariant maximumValue() const override { return 1.0; }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override { return 0.01; }

private:
    CCSliderTrack* slider() const { return static_cast<CCSliderTrack*>(widget()); }
};

double glyphSide(const QFont& font) { return font.pixelSize() + 2; }

}  // namespace

CCSliderTrack::CCSliderTrack(std::string icon, std::optional<std::string> trailingIcon, std::optional<QString> label,
                             PendingLabel pendingLabel, QWidget* parent)
    : QWidget(parent),
      icon_(std::move(icon)),
      trailingIcon_(std::move(trailingIcon)),
      label_(std::move(label)),
      pendingLabel_(std::move(pendingLabel)),
      glass_(Theme::SurfaceShape::capsule(), std::nullopt, true) {
    FocusRing::install(this, [this] { return FocusRing::inside(QRectF(rect()), Theme::SurfaceShape::capsule()); });
    installAccessibleInterface<CCSliderTrack, SliderAccessible>();
    setFixedHeight(trackHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    if (label_) setAccessibleName(*label_);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void CCSliderTrack::setValue(double value) {
    // Exact equality skips the repaint; the value is stored unclamped.
    if (value == value_) return;
    value_ = value;
    update();
}

QString CCSliderTrack::valueText() const {
    const double shown = clamped01(value_);
    if (pendingLabel_) return pendingLabel_(shown);
    // For example, 0.554 reads "55%", and any value above 1 reads "100%".
    return QString::number(qRound(shown * 100)) + u'%';
}

double CCSliderTrack::valueAt(double x) const {
    // The width is taken as at least 1, so a zero-width slider divides safely; x = 40 on a
    // 160-wide track gives 0.25, or 0.75 right-to-left.
    const double f = std::clamp(x / std::max(double(width()), 1.0), 0.0, 1.0);
    return layoutDirection() == Qt::RightToLeft ? 1.0 - f : f;
}

QRectF CCSliderTrack::fillRect() const {
    const double w = width();
    // The fill is never narrower than trackHeight nor wider than the slider: on 160, a value of
    // 0.5 gives 80, and 0.05 gives 22.
    const double fillWidth = std::min(w, std::max(w * clamped01(value_), double(trackHeight)));
    const double x = layoutDirection() == Qt::RightToLeft ? w - fillWidth : 0.0;
    return {x, 0.0, fillWidth, double(height())};
}

CCSliderTrack::TrailingPlace CCSliderTrack::trailingPlace() const {
    const double side = glyphSide(Theme::controlDetailStrong());
    double itemWidth = 0;
    double itemHeight = side;
    // While dragging with a pending label the readout is as wide as its text and as tall as the
    // track; otherwise the item is a square icon.
    if (dragging_ && pendingLabel_) {
        itemWidth = std::ceil(Theme::textAdvance(pendingLabel_(value_), Theme::readoutDetail()));
        itemHeight = height();
    } else if (trailingIcon_) {
        itemWidth = side;
    } else {
        return {};
    }
    // Worked out from the leading edge, then mirrored in a right-to-left layout.
    const double w = width();
    const double fillEnd = fillRect().width();
    const double naturalRight = w - rowPadding;
    // The item moves onto the fill when staying rowPadding beyond the fill's end would push it
    // past its natural place. For example, width 160 and icon 14 give a natural right of 154; a
    // fill of 150 gives 156 > 140, so the right edge becomes min(154, 144) = 144.
    const bool onFill = fillEnd + rowPadding > naturalRight - itemWidth;
    const double right = onFill ? std::min(naturalRight, fillEnd - rowPadding) : naturalRight;
    QRectF rect(right - itemWidth, (height() - itemHeight) / 2, itemWidth, itemHeight);
    // Mirrors the rectangle across the widget, so its new left edge is its old right edge's
    // distance from the far side.
    if (layoutDirection() == Qt::RightToLeft) rect.moveLeft(w - rect.right());
    return {rect, onFill};
}

void CCSliderTrack::editValue(double value) {
    value = clamped01(value);
    // editingChanged brackets the change so listeners see one complete edit, even without a drag.
    emit editingChanged(true);
    const double before = value_;
    setValue(value);
    // Announced only if the stored value changed, so an edit at an end already reached is silent;
    // valueEdited is still emitted.
    if (value_ != before) accessibility::announce(this, QAccessible::ValueChanged);
    emit valueEdited(value);
    emit editingChanged(false);
}

QSize CCSliderTrack::sizeHint() const { return {160, trackHeight}; }

QSize CCSliderTrack::minimumSizeHint() const { return {2 * trackHeight, trackHeight}; }

void CCSliderTrack::dragTo(double x) {
    // The first move of a press begins the drag and repaints, so a pending readout replaces the
    // trailing icon.
    if (!dragging_) {
        dragging_ = true;
        emit editingChanged(true);
        update();
    }
    const double v = valueAt(x);
    const double before = value_;
    setValue(v);
    if (value_ != before) accessibility::announce(this, QAccessible::ValueChanged);
    emit valueEdited(v);
}

void CCSliderTrack::endDrag() {
    if (!dragging_) return;
    dragging_ = false;
    update();
    emit editingChanged(false);
}

void CCSliderTrack::mousePressEvent(QMouseEvent* event) {
    // Other buttons go to QWidget; a left press sets the value at once and begins the drag.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragTo(event->position().x());
}

void CCSliderTrack::mouseMoveEvent(QMouseEvent* event) {
    // Moves count only while a drag is under way and the left button is still held.
    if (dragging_ && (event->buttons() & Qt::LeftButton)) dragTo(event->position().x());
}

void CCSliderTrack::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) endDrag();
}

void CCSliderTrack::hideEvent(QHideEvent* event) {
    // A drag cut short by the slider going away still ends its edit.
    endDrag();
    QWidget::hideEvent(event);
}

void CCSliderTrack::keyPressEvent(QKeyEvent* event) {
    // Page Up and Page Down take a page of a tenth, as a desktop slider does.
    constexpr double pageStep = 2 * keyStep;
    // Horizontal arrows follow the reading direction, and Up always raises. Steps start from the
    // clamped value, so 1.3 stepped down goes to 0.95.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double current = clamped01(value_);
    double next = current;
    switch (event->key()) {
    case Qt::Key_Right: next = current + (rtl ? -keyStep : keyStep); break;
    case Qt::Key_Left: next = current + (rtl ? keyStep : -keyStep); break;
    case Qt::Key_Up: next = current + keyStep; break;
    case Qt::Key_Down: next = current - keyStep; break;
    case Qt::Key_PageUp: next = current + pageStep; break;
    case Qt::Key_PageDown: next = current - pageStep; break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = 1; break;
    // Other keys go to QWidget, which leaves them to the parent.
    default: QWidget::keyPressEvent(event); return;
    }
    // editValue clamps, so stepping past an end lands on that end.
    editValue(next);
}

void CCSliderTrack::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    glass_.paint(painter, this, bounds);

    const QRectF fill = fillRect();
    const QPainterPath fillPath = Theme::SurfaceShape::capsule().path(fill);
    painter.fillPath(fillPath, CCSliderTrackInk::valueFill().resolve(this));

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF row = bounds.adjusted(rowPadding, 0, -rowPadding, 0);
    const QFont& iconFont = Theme::controlDetailStrong();
    const double side = glyphSide(iconFont);
    const double top = (bounds.height() - side) / 2;
    // The leading icon sits inside the row padding at the start edge, centred vertically.
    const QRectF leading(rtl ? row.right() - side : row.left(), top, side, side);
    Symbols::drawSymbol(painter, icon_, leading, CCSliderTrackInk::glyphInk().resolve(this), 0, QFont::DemiBold);

    // The trailing readout or icon: in the secondary colour over the glass,
    // or in the fill's glyph ink once it has moved onto the fill.
    if (const TrailingPlace place = trailingPlace(); !place.rect.isEmpty()) {
        const QColor ink = place.onFill ? CCSliderTrackInk::glyphInk().resolve(this)
                                        : SystemColor::secondary().resolve(this);
        if (dragging_ && pendingLabel_) {
            painter.setPen(ink);
            Theme::drawText(painter, place.rect, Qt::AlignVCenter | (rtl ? Qt::AlignLeft : Qt::AlignRight),
                            pendingLabel_(value_), Theme::readoutDetail());
        } else {
            // In this branch trailingPlace gives a non-empty rectangle only when there is a
            // trailing icon.
            Symbols::drawSymbol(painter, *trailingIcon_, place.rect, ink, 0, QFont::DemiBold);
        }
    }
}

}  // namespace brevanto
