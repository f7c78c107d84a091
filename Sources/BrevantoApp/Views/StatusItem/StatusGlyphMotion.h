#pragma once
// The status glyph's motion over time: a clockwise spin at the speed of its
// tier, and a cross-fade of its tint. A new tier continues from the angle on
// screen, so the glyph never jumps back; tier 0 leaves it where it stands. A
// new tint fades in over 0.45 s from the colour on screen. Time is the
// theme's animation clock, so tests move a manual clock.
#include <QColor>

#include <optional>

#include "BrevantoApp/Theme/Palette.h"
#include "Platform/Foundation/Clock.h"

namespace brevanto {

class StatusGlyphMotion {
public:
    static constexpr double tintFadeSeconds = 0.45;

    // Radians, clockwise, at `now`; in [0, 2π).
    double angle(Instant now) const;
    // Radians per second of the current spin (0 when still).
    double angularVelocity() const { return velocity_; }
    bool isSpinning() const { return velocity_ > 0; }

    // Spins at the tier's speed (tiers outside 1...5 stand still) from the angle at `now`.
    void setTier(int tier, Instant now);

    // The tint to fade to; none is the glyph's untinted colour. False when unchanged.
    bool setTint(std::optional<Theme::AdaptiveColor> tint, Instant now);
    const std::optional<Theme::AdaptiveColor>& tint() const { return tint_; }
    bool isFading(Instant now) const;
    // The colour at `now` for an appearance, `untinted` standing for no tint.
    QColor color(Instant now, bool dark, const QColor& untinted) const;

private:
    double startAngle_ = 0;
    Instant start_{};
    double velocity_ = 0;

    std::optional<Theme::AdaptiveColor> tint_;
    std::optional<Theme::AdaptiveColor> fromTint_;
    std::optional<Instant> fadeStart_;
    // The colour on screen when the fade began, per appearance.
    std::optional<QColor> fadeFromLight_;
    std::optional<QColor> fadeFromDark_;
};

}  // namespace brevanto
