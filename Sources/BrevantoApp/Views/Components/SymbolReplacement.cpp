/*
 * Cross-fades from one symbol to the next. replace() keeps the outgoing name and starts a
 * Transition; paint() reads that transition's progress at the current animation time and draws
 * both symbols until the progress reaches 1.
 */
#include "BrevantoApp/Views/Components/SymbolReplacement.h"

#include <QPainter>

#include "BrevantoApp/Views/Components/Symbols.h"

namespace brevanto {

void SymbolReplacement::replace(const std::string& symbol, bool animated) {
    if (symbol == current_) return;
    // The first symbol, or an unanimated replace, has nothing to fade from.
    if (animated && !current_.empty()) {
        previous_ = current_;
        transition_ = Theme::Transition(
            Theme::motionAwareAnimation(Theme::Animation::spring(Theme::smooth), Theme::reduceMotion()),
            Theme::animationNow());
    } else {
        // A default Transition is treated as already finished, so paint() draws only the new
        // symbol.
        transition_ = Theme::Transition();
    }
    current_ = symbol;
}

void SymbolReplacement::paint(QPainter& painter, const QRectF& rect, const QColor& color, QFont::Weight weight,
                              double scale) const {
    const auto draw = [&](const std::string& symbol, double factor, double opacity) {
        if (opacity <= 0 || symbol.empty()) return;
        painter.save();
        painter.setOpacity(painter.opacity() * opacity);
        painter.translate(rect.center());
        painter.scale(factor, factor);
        Symbols::drawSymbol(painter, symbol, QRectF(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height()),
                            color, 0, weight);
        painter.restore();
    };
    const double p = std::clamp(transition_.progress(Theme::animationNow()), 0.0, 1.0);
    if (p < 1) {
        // At p = 0.5 both symbols are drawn at 0.8 of the scale with half opacity; the old one
        // falls to 0.6 while the new one rises to 1.
        draw(previous_, scale * (1 - 0.4 * p), 1 - p);
        draw(current_, scale * (0.6 + 0.4 * p), p);
    } else {
        draw(current_, scale, 1);
    }
}

}  // namespace brevanto
