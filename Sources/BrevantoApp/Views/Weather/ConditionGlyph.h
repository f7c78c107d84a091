#pragma once
// The weather card's glyph block, 116 × 148 points: a soft glow in the heat
// colour of the temperature (stronger the hotter it is) behind the
// condition's symbol, which is drawn in the heat text colour when hot and in
// the secondary colour otherwise. The glow, a 92-point disc blurred by 26,
// reaches 72 points from the centre, past the block's sides: the widget is
// wider than the block by that overhang on either side (the page lays the
// block out and lets the overhang lie over its neighbours), so the glow fades
// out whole instead of being cut at the block's edge. A new symbol replaces the old one with a
// short scale and fade on the smooth spring (0.15 s ease-in-out under Reduce
// Motion). While asked to breathe the symbol swells to 105 % in 2.6 s and
// settles to 97 % in 4 s, over and over, drawn at most fifteen times a second
// and only while shown. Decorative for assistive technologies.
#include <QPixmap>
#include <QWidget>

#include <optional>
#include <string>

#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Views/Components/SymbolReplacement.h"

namespace brevanto {

class ConditionGlyph : public QWidget {
    Q_OBJECT
public:
    static constexpr int blockWidth = 116;
    static constexpr int blockHeight = 148;
    static constexpr double glowDiameter = 92;
    static constexpr double glowBlur = 26;
    // How far the glow reaches from the centre, and past each side of the block.
    static constexpr double glowReach = glowDiameter / 2 + glowBlur;
    static constexpr int glowOverhang = int(glowReach) - blockWidth / 2;
    static_assert(glowReach <= blockHeight / 2.0, "the glow fits the block's height");
    static constexpr double restScale = 0.97;
    static constexpr double swellScale = 1.05;
    static constexpr double swellSeconds = 2.6;
    static constexpr double settleSeconds = 4.0;
    static constexpr int breathingFramesPerSecond = 15;
    static constexpr int replaceFramesPerSecond = 60;

    struct State {
        std::string symbol;
        double celsius = 0;
        bool hot = false;
        double glowOpacity = 0;
        bool breathes = false;
        bool operator==(const State&) const = default;
    };

    // The symbol's scale `seconds` into breathing (0.97 at 0, 1.05 at 2.6 s,
    // 0.97 again at 6.6 s).
    static double breathingScale(double seconds);

    explicit ConditionGlyph(QWidget* parent = nullptr);

    // `animated` false shows the symbol at once.
    void setState(const State& state, bool animated = true);
    const State& state() const { return state_; }
    // The symbol's scale now: 1 unless breathing.
    double scale() const;
    bool isBreathing() const { return breathingSince_.has_value(); }
    // Where the symbol can reach at its largest breath: all a breathing frame repaints.
    QRect breathingArea() const;
    bool isTicking() const { return breathTicker_.isActive() || replaceTicker_.isActive(); }
    void tick() {
        breathTicker_.tick();
        replaceTicker_.tick();
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updateBreathing();
    // The glow, drawn once for its colour, strength and pixel density.
    const QPixmap& glow();

    State state_;
    QPixmap glow_;
    QRgb glowColour_ = 0;
    double glowStrength_ = -1;
    SymbolReplacement symbol_;
    std::optional<Instant> breathingSince_;
    Theme::FrameTicker breathTicker_;
    Theme::FrameTicker replaceTicker_;
};

}  // namespace brevanto
