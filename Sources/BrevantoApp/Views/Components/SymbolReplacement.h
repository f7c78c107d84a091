#pragma once
// A symbol that replaces itself with a short transition: the old symbol
// shrinks and fades out while the new one grows from 60 % and fades in, on
// the smooth spring (0.15 s ease-in-out under Reduce Motion). The view that
// draws it keeps one, calls replace() on a new name and paint() in its
// paintEvent, and redraws while isRunning().
#include <QColor>
#include <QFont>
#include <QRectF>

#include <string>

#include "BrevantoApp/Theme/Motion.h"

class QPainter;

namespace brevanto {

class SymbolReplacement {
public:
    // A new symbol: animated from the one shown unless `animated` is false or
    // nothing was shown yet. The same symbol again changes nothing.
    void replace(const std::string& symbol, bool animated = true);
    const std::string& symbol() const { return current_; }
    bool isRunning() const { return transition_.isRunning(Theme::animationNow()); }

    // Draws the symbol (and while replacing, the one leaving) centred in
    // `rect`, scaled by `scale` about its centre.
    void paint(QPainter& painter, const QRectF& rect, const QColor& color, QFont::Weight weight = QFont::Normal,
               double scale = 1.0) const;

private:
    std::string current_;
    std::string previous_;
    Theme::Transition transition_;
};

}  // namespace brevanto
