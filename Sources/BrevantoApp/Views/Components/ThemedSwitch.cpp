/*
 * Draws a checkbox as a label and a sliding switch, keeping QCheckBox's checked state, clicks and
 * signals. Any change of state, whether from a click (nextCheckState) or from code
 * (checkStateSet), goes through moveKnob(). moveKnob() either snaps the knob_ animated value or
 * retargets it and starts ticker_, which repaints while the animation runs. paintEvent() reads
 * knobPosition() at the current animation time, then blends the track colour and places the knob
 * from that position.
 */
#include "BrevantoApp/Views/Components/ThemedSwitch.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSignalBlocker>

#include <algorithm>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/Shadows.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/ClickingButtons.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

// The track while off.
const Theme::AdaptiveColor& offTrack() {
    // Built once on first use and shared by all switches. It is resolved per widget each time a
    // switch is painted.
    static const Theme::AdaptiveColor color = Theme::adaptive(QColor(0, 0, 0, 40), QColor(255, 255, 255, 56));
    return color;
}

}  // namespace

// Delegates to the font constructor with the theme's row-label font.
ThemedSwitch::ThemedSwitch(const QString& text, QWidget* parent) : ThemedSwitch(text, Theme::rowLabel(), parent) {}

ThemedSwitch::ThemedSwitch(const QString& text, const QFont& font, QWidget* parent)
    : QCheckBox(text, parent),
      knob_(Theme::Animation::spring(Theme::snappy)),
      ticker_(
          framesPerSecond, [this] { return isAnimating() && isVisible(); }, [this] { update(); }, this) {
    // Toggled by assistive technologies as by a click: the views hear clicked().
    accessibility::clickButtonsOnAccessibleActions();
    // Around the track.
    FocusRing::install(this, [this] {
        return FocusRing::Outline{Theme::SurfaceShape::capsule().path(switchRect().adjusted(-2.5, -2.5, 2.5, 2.5))};
    });
    setFont(font);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void ThemedSwitch::showState(bool on) {
    // Signals are blocked, so code can show a state without views hearing a toggle.
    const QSignalBlocker blocker(this);
    setChecked(on);
    // setChecked() may already have started an animation through moveKnob(). Reassigning knob_
    // afterwards makes the knob stand at the new state at once.
    knob_ = Theme::AnimatedValue(Theme::Animation::spring(Theme::snappy), on ? 1.0 : 0.0);
    update();
}

double ThemedSwitch::knobPosition() const { return knob_.value(Theme::animationNow()); }

bool ThemedSwitch::isAnimating() const { return knob_.isAnimating(Theme::animationNow()); }

QRectF ThemedSwitch::switchRect() const {
    const QSizeF size(switchSize);
    // The track sits 3 px in from the right edge and is centred vertically. The label takes
    // whatever lies to its left.
    return QRectF(QPointF(width() - size.width() - 3, (height() - size.height()) / 2.0), size);
}

QSize ThemedSwitch::sizeHint() const {
    const QFontMetrics metrics(font());
    const int text = metrics.horizontalAdvance(this->text());
    // The 6 added to the width covers the 3 px right margin and 3 px of slack beyond it.
    return {text + spacing + switchSize.width() + 6,
            std::max(metrics.height(), switchSize.height()) + 2 * verticalPadding};
}

QSize ThemedSwitch::minimumSizeHint() const {
    // A fixed-width switch never shrinks below its full label. Otherwise the label may shrink to
    // about four letters and be elided.
    if (sizePolicy().horizontalPolicy() == QSizePolicy::Fixed) return sizeHint();
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("Mmmm")) + spacing + switchSize.width() + 6,
            sizeHint().height()};
}

// The whole widget is clickable, the label included, not just the track.
bool ThemedSwitch::hitButton(const QPoint& pos) const { return rect().contains(pos); }

void ThemedSwitch::checkStateSet() {
    QCheckBox::checkStateSet();
    moveKnob();
}

void ThemedSwitch::nextCheckState() {
    QCheckBox::nextCheckState();
    moveKnob();
}

void ThemedSwitch::moveKnob() {
    const double target = isChecked() ? 1.0 : 0.0;
    // If the knob is already heading to this end, it returns early so the running animation is not
    // restarted.
    if (knob_.target() == target) return;
    // Before the switch is first shown the knob simply stands where it belongs.
    if (!isVisible()) {
        knob_ = Theme::AnimatedValue(Theme::Animation::spring(Theme::snappy), target);
    } else {
        // With reduced motion turned on, setTarget is given that setting along with the time.
        knob_.setTarget(target, Theme::animationNow(), Theme::reduceMotion());
        ticker_.start();
    }
    update();
}

void ThemedSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!isEnabled()) painter.setOpacity(0.45);

    const QRectF track = switchRect();
    const QRectF textRect(0, 0, track.left() - spacing, height());
    painter.setFont(font());
    painter.setPen(Theme::primary().resolve(this));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetrics(font()).elidedText(text(), Qt::ElideRight, int(textRect.width())));

    // The track blends from the off grey to the accent as the knob travels.
    const double position = std::clamp(knobPosition(), 0.0, 1.0);
    const auto capsule = Theme::SurfaceShape::capsule();
    painter.fillPath(capsule.path(track), Theme::mix(offTrack().resolve(this), Theme::accent(), position));

    const double inset = 2;
    const double knobSide = track.height() - 2 * inset;
    // The knob travels the track's width minus its height. At position 0.5 its left edge lies
    // halfway along that distance, 2 px past the track's start.
    const double x = track.left() + inset + (track.width() - 2 * inset - knobSide) * position;
    const QRectF knob(x, track.top() + inset, knobSide, knobSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 38));
    // The shadow is a faint ellipse 0.5 px larger than the knob and shifted 0.75 px down, drawn
    // before the white knob.
    painter.drawEllipse(knob.translated(0, 0.75).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
}

}  // namespace brevanto
