/*
 * Keeps spin and tint as a start point plus a rate, not per-frame state: angle() and color()
 * derive the value at any instant from them. setTier() and setTint() restart those start points at
 * `now` from what is on screen, so a change continues smoothly.
 */
#include "BrevantoApp/Views/StatusItem/StatusGlyphMotion.h"

#include <cmath>
#include <numbers>

#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Views/StatusItem/StatusItemRenderer.h"

namespace brevanto {
namespace {

constexpr double twoPi = 2 * std::numbers::pi;

}  // namespace

double StatusGlyphMotion::angle(Instant now) const {
    // Negative elapsed time clamps to 0. For example, a start of 6.0, a speed of π and 0.5 s gives
    // 7.571, which wraps to about 1.288.
    const double elapsed = velocity_ > 0 ? std::max(0.0, seconds(now - start_)) : 0.0;
    const double a = std::fmod(startAngle_ + velocity_ * elapsed, twoPi);
    return a < 0 ? a + twoPi : a;
}

void StatusGlyphMotion::setTier(int tier, Instant now) {
    startAngle_ = angle(now);
    start_ = now;
    // Tiers outside 1 to 5 give 0 without reading the table, so only indices 1 to 5 are ever read.
    const bool spins = tier >= 1 && tier <= 5;
    velocity_ = spins ? twoPi * StatusItemRenderer::tierRevolutionsPerSecond[static_cast<std::size_t>(tier)] : 0;
}

bool StatusGlyphMotion::setTint(std::optional<Theme::AdaptiveColor> tint, Instant now) {
    if (tint == tint_) return false;
    // What is on screen now, in both appearances; an untinted end stays symbolic.
    if (fadeStart_ && isFading(now)) {
        fadeFromLight_ = color(now, false, StatusItemRenderer::templateColor(false));
        fadeFromDark_ = color(now, true, StatusItemRenderer::templateColor(true));
    } else {
        fadeFromLight_.reset();
        fadeFromDark_.reset();
    }
    fromTint_ = tint_;
    tint_ = std::move(tint);
    fadeStart_ = now;
    return true;
}

bool StatusGlyphMotion::isFading(Instant now) const {
    return fadeStart_ && seconds(now - *fadeStart_) < tintFadeSeconds;
}

QColor StatusGlyphMotion::color(Instant now, bool dark, const QColor& untinted) const {
    const QColor to = tint_ ? tint_->resolve(dark) : untinted;
    if (!isFading(now)) return to;
    const std::optional<QColor>& onScreen = dark ? fadeFromDark_ : fadeFromLight_;
    const QColor from = onScreen ? *onScreen : (fromTint_ ? fromTint_->resolve(dark) : untinted);
    // The fraction is clamped to [0, 1]: 0.225 s into a 0.45 s fade mixes half and half.
    return Theme::mix(from, to, std::clamp(seconds(now - *fadeStart_) / tintFadeSeconds, 0.0, 1.0));
}

}  // namespace brevanto
