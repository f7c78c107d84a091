/*
 * Draws a checkbox as a row of text and a switch: the text elided at the left, and a rounded track
 * at the right whose fill and knob follow an animated position from 0 (off) to 1 (on). Every
 * change of the checked state, from code or from a click, goes through moveKnob(), which retargets
 * the spring. The ticker repaints while the spring moves. A focus ring appears only when focus
 * came from the keyboard.
 */
#include "BrevantoApp/Views/Settings/SettingsToggle.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/Typography.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// The track while off, and the knob's shadow.
const Theme::AdaptiveColor& offTrack() {
    // One colour for the light appearance and one for the dark, resolved against the widget at
    // each paint.
    static const Theme::AdaptiveColor color = Theme::adaptive(QColor(0, 0, 0, 40), QColor(255, 255, 255, 56));
    return color;
}

}  // namespace

SettingsToggle::SettingsToggle(const QString& text, const QFont& font, QWidget* parent)
    : QCheckBox(text, parent),
      knob_(Theme::Animation::spring(Theme::snappy)),
      ticker_(
          framesPerSecond, [this] { return isAnimating(); }, [this] { update(); }, this) {
    setFont(font);
    // Focus comes only by Tab, which matches the ring in paintEvent that needs Tab or Backtab
    // focus.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Colours are resolved at paint time, so a repaint is all an appearance change needs.
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

double SettingsToggle::knobPosition() const { return knob_.value(Theme::animationNow()); }

bool SettingsToggle::isAnimating() const { return knob_.isAnimating(Theme::animationNow()); }

QRectF SettingsToggle::switchRect() const {
    const QSizeF size(switchSize);
    // Right-aligned with one point to spare and centred vertically: a 40×22 switch in a 200×30
    // widget spans x 159 to 199 and y 4 to 26.
    return QRectF(QPointF(width() - size.width() - 1, (height() - size.height()) / 2.0), size);
}

QSize SettingsToggle::sizeHint() const {
    const QFontMetrics metrics(font());
    const int text = metrics.horizontalAdvance(this->text());
    return {text + spacing + switchSize.width() + 2,
            std::max(metrics.height(), switchSize.height()) + 2 * verticalPadding};
}

QSize SettingsToggle::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    // Leaves room for about four characters of text; narrower text is elided in paintEvent.
    return {metrics.horizontalAdvance(QStringLiteral("Mmmm")) + spacing + switchSize.width() + 2,
            sizeHint().height()};
}

// A click anywhere on the row toggles it, text included, not just on the switch.
bool SettingsToggle::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void SettingsToggle::checkStateSet() {
    QCheckBox::checkStateSet();
    moveKnob();
}

void SettingsToggle::nextCheckState() {
    QCheckBox::nextCheckState();
    moveKnob();
}

void SettingsToggle::moveKnob() {
    const double target = isChecked() ? 1.0 : 0.0;
    // Returns early when the knob is already heading there, so setting the same state again does
    // not restart the spring.
    if (knob_.target() == target) return;
    // Before the toggle is first shown the knob simply stands where it belongs.
    if (!isVisible()) {
        knob_ = Theme::AnimatedValue(Theme::Animation::spring(Theme::snappy), target);
    } else {
        // The system's reduced-motion setting is passed along with the new target.
        knob_.setTarget(target, Theme::animationNow(), Theme::reduceMotion());
        ticker_.start();
    }
    update();
}

void SettingsToggle::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QCheckBox::focusInEvent(event);
}

void SettingsToggle::focusOutEvent(QFocusEvent* event) {
    keyboardFocus_ = false;
    QCheckBox::focusOutEvent(event);
}

void SettingsToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Dims the whole control, text included, while disabled.
    if (!isEnabled()) painter.setOpacity(0.45);

    const QRectF track = switchRect();
    const QRectF textRect(0, 0, track.left() - spacing, height());
    painter.setFont(font());
    painter.setPen(Theme::primary().resolve(this));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetrics(font()).elidedText(text(), Qt::ElideRight, int(textRect.width())));

    // Clamped so that a spring which leaves 0…1 cannot push the colour or the knob outside the
    // track.
    const double position = std::clamp(knobPosition(), 0.0, 1.0);
    const double radius = track.height() / 2;
    const QColor off = offTrack().resolve(this);
    const QColor on = Theme::accent();
    // The track blends from the off grey to the accent as the knob travels.
    const QColor fill = QColor::fromRgbF(float(off.redF() + (on.redF() - off.redF()) * position),
                                         float(off.greenF() + (on.greenF() - off.greenF()) * position),
                                         float(off.blueF() + (on.blueF() - off.blueF()) * position),
                                         float(off.alphaF() + (on.alphaF() - off.alphaF()) * position));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);

    const double inset = 2;
    const double knobSide = track.height() - 2 * inset;
    // At 0 the knob's left edge sits inset from the track's left edge; at 1 its right edge sits
    // inset from the track's right edge.
    const double x = track.left() + inset + (track.width() - 2 * inset - knobSide) * position;
    const QRectF knob(x, track.top() + inset, knobSide, knobSide);
    painter.setBrush(QColor(0, 0, 0, 38));
    // The shadow is the knob grown by half a point and shifted 0.75 down, drawn first so the white
    // knob covers all but its lower rim.
    painter.drawEllipse(knob.translated(0, 0.75).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);

    if (keyboardFocus_ && hasFocus()) {
        QPen ring(Theme::accent(), 2);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        // The ring lies 2.5 outside the track, and its radius grows by the same amount so the
        // corners stay concentric.
        painter.drawRoundedRect(track.adjusted(-2.5, -2.5, 2.5, 2.5), radius + 2.5, radius + 2.5);
    }
}

}  // namespace brevanto
