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
      breathTicker_(
          breathingFramesPerSecond, [this] { return isVisible() && breathingSince_.has_value(); },
          [this] { update(); }, this),
      replaceTicker_(
          replaceFramesPerSecond, [this] { return isVisible() && symbol_.isRunning(); },
          [this] { update(); }, this) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedSize(blockWidth, blockHeight);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

void ConditionGlyph::setState(const State& state, bool animated) {
    if (state == state_) return;
    symbol_.replace(state.symbol, animated);
    state_ = state;
    updateBreathing();
    update();
    if (isVisible() && symbol_.isRunning()) replaceTicker_.start();
}

void ConditionGlyph::updateBreathing() {
    const bool breathe = state_.breathes && isVisible();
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

void ConditionGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();

    // The glow: a disc blurred by its radius, drawn as a soft radial falloff
    // that has faded out before the block's edge.
    QColor glow = Theme::thermalColor(state_.celsius);
    const double reach = std::min(blockWidth / 2.0, glowDiameter / 2 + glowBlur);
    QRadialGradient gradient(centre, reach);
    const double core = (glowDiameter / 2 - glowBlur) / reach;
    const double edge = glowDiameter / 2 / reach;
    const auto stop = [&](double at, double alpha) {
        QColor c = glow;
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

    const QColor ink = state_.hot ? Theme::thermalTextColor(state_.celsius).resolve(this)
                                  : SystemColor::secondary().resolve(this);
    const double size = Theme::heroConditionGlyph().pixelSize();
    symbol_.paint(painter, QRectF(centre.x() - size / 2, centre.y() - size / 2, size, size), ink, QFont::Medium,
                  scale());
}

}  // namespace brevanto
