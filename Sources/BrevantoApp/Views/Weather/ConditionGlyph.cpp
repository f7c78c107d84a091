/*
 * Draws a weather condition symbol over a soft glow in the temperature's thermal colour, and lets
 * the symbol breathe. `setState` hands the new symbol to `symbol_` for a possibly animated
 * replacement and starts or stops breathing. Two tickers drive repaints: a slow one repaints only
 * the breathing area while breathing runs, and a full-rate one repaints the whole widget while the
 * replacement runs. The glow is a cached pixmap, rebuilt only when its colour, strength or pixel
 * ratio changes. Showing the widget restarts breathing and hiding it stops it.
 */
#include "BrevantoApp/Views/Weather/ConditionGlyph.h"

#include <QPainter>
#include <QRadialGradient>

#include <cmath>

#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/Symbols.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "Platform/Appearance.h"

namespace brevanto {

// Time is wrapped into one swell-then-settle cycle: the first `swellSeconds` ease from the rest
// scale up to the swell scale, and the remainder eases back down. Zero, negative or NaN time gives
// the rest scale.
double ConditionGlyph::breathingScale(double seconds) {
    const double cycle = swellSeconds + settleSeconds;
    if (!(seconds > 0)) return restScale;
    const double t = std::fmod(seconds, cycle);
    if (t < swellSeconds) {
        return restScale + (swellScale - restScale) * Theme::Animation::easeInOut(swellSeconds).progress(t);
    }
    return swellScale -
           (swellScale - restScale) * Theme::Animation::easeInOut(settleSeconds).progress(t - swellSeconds);
}

ConditionGlyph::ConditionGlyph(QWidget* parent)
    : QWidget(parent),
      // Breathing redraws slowly; a symbol being replaced is redrawn at full rate.
      // The glow stands still while the symbol breathes: a breath repaints the symbol alone.
      breathTicker_(
          breathingFramesPerSecond, [this] { return isVisible() && breathingSince_.has_value(); },
          [this] { update(breathingArea()); }, this),
      replaceTicker_(
          replaceFramesPerSecond, [this] { return isVisible() && symbol_.isRunning(); },
          [this] { update(); }, this) {
    setAttribute(Qt::WA_NoSystemBackground);
    // The glow overhangs the block on both sides, so it is added twice to the width.
    setFixedSize(blockWidth + 2 * glowOverhang, blockHeight);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void ConditionGlyph::setState(const State& state, bool animated) {
    // An equal state returns early, so the replacement does not restart and the breathing clock
    // keeps running.
    if (state == state_) return;
    symbol_.replace(state.symbol, animated);
    state_ = state;
    updateBreathing();
    update();
    if (isVisible() && symbol_.isRunning()) replaceTicker_.start();
}

void ConditionGlyph::updateBreathing() {
    const bool breathe = state_.breathes && isVisible();
    // The start time is kept while breathing continues, so `scale` carries on without a jump; it
    // is cleared as soon as breathing stops.
    if (breathe && !breathingSince_) breathingSince_ = Theme::animationNow();
    if (!breathe) breathingSince_.reset();
    if (breathingSince_) breathTicker_.start();
}

double ConditionGlyph::scale() const {
    if (!breathingSince_) return 1.0;
    return breathingScale(seconds(Theme::animationNow() - *breathingSince_));
}

void ConditionGlyph::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateBreathing();
    if (symbol_.isRunning()) replaceTicker_.start();
}

void ConditionGlyph::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Nothing moves while hidden; breathing starts afresh when shown again.
    breathingSince_.reset();
}

QRect ConditionGlyph::breathingArea() const {
    // A glyph may reach a little past its em square: a few points of margin.
    constexpr int margin = 6;
    // Large enough for the symbol at its largest breathing scale plus the margin on each side,
    // centred where `paintEvent` centres the symbol.
    const int side = int(std::ceil(Theme::heroConditionGlyph().pixelSize() * swellScale)) + 2 * margin;
    QRect area(0, 0, side, side);
    area.moveCenter(rect().center());
    return area;
}

const QPixmap& ConditionGlyph::glow() {
    const QColor colour = Theme::thermalColor(state_.celsius);
    const double dpr = devicePixelRatioF();
    // The pixel ratio is part of the check, so moving to a screen of another density rebuilds the
    // glow.
    if (!glow_.isNull() && glowColour_ == colour.rgba() && glowStrength_ == state_.glowOpacity &&
        glow_.devicePixelRatio() == dpr) {
        return glow_;
    }
    glowColour_ = colour.rgba();
    glowStrength_ = state_.glowOpacity;
    // Covers the whole widget in device pixels, so it is drawn at the origin without offset.
    glow_ = QPixmap(QSize(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr))));
    glow_.setDevicePixelRatio(dpr);
    glow_.fill(Qt::transparent);

    // A disc blurred by its radius, drawn as a soft radial falloff over the
    // disc's radius and the blur's.
    QPainter painter(&glow_);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(0, 0, width(), height()).center();
    const double reach = glowReach;
    QRadialGradient gradient(centre, reach);
    // Opacity stays almost full out to `core`, where the blur begins, drops to 0.45 at the disc's
    // edge and reaches zero at `reach`; the clamp keeps any stop that falls outside 0..1 at the
    // gradient's ends.
    const double core = (glowDiameter / 2 - glowBlur) / reach;
    const double edge = glowDiameter / 2 / reach;
    const auto stop = [&](double at, double alpha) {
        QColor c = colour;
        // Each stop's alpha is scaled by the state's glow opacity, so an opacity of 0 gives an
        // invisible glow.
        c.setAlphaF(float(state_.glowOpacity * alpha));
        gradient.setColorAt(std::clamp(at, 0.0, 1.0), c);
    };
    stop(0, 1);
    stop(core, 0.95);
    stop(edge, 0.45);
    stop(1, 0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, reach, reach);
    return glow_;
}

void ConditionGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    painter.drawPixmap(QPointF(0, 0), glow());

    // A hot state draws the symbol in the thermal text colour for its temperature; any other state
    // draws it in the secondary colour.
    const QColor ink = state_.hot ? Theme::thermalTextColor(state_.celsius).resolve(this)
                                  : SystemColor::secondary().resolve(this);
    const double size = Theme::heroConditionGlyph().pixelSize();
    // The symbol sits in a square of the hero glyph's size centred on the widget, and `scale`
    // supplies the breathing scale, which is 1.0 when not breathing.
    symbol_.paint(painter, QRectF(centre.x() - size / 2, centre.y() - size / 2, size, size), ink, QFont::Medium,
                  scale());
}

}  // namespace brevanto
