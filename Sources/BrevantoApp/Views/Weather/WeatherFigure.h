#pragma once
// The weather card's large temperature: the figure in a 42-point semibold
// face, changing with the numeric roll (a cross-fade under Reduce Motion),
// followed on the same baseline by its unit ("°C", "°F") in small caps. When
// the width is short the figure shrinks, down to 55 % of its size; the unit
// keeps its size. Drawn in a theme colour; decorative for assistive
// technologies (the page carries the spoken text).
#include <QWidget>

#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Theme/Palette.h"

namespace brevanto {

class WeatherFigure : public QWidget {
    Q_OBJECT
public:
    static constexpr int figurePixels = 42;
    static constexpr double minimumScale = 0.55;
    static constexpr int unitGap = 4;
    // The forecast figure rolls at nearly every update: 30 frames a second
    // keep the roll smooth at half the cost of repainting the card.
    static constexpr int framesPerSecond = 30;

    explicit WeatherFigure(QWidget* parent = nullptr);

    // The figure's text, keyed to `value` (a change of the key rolls the
    // digits), its unit and colour; `animated` false shows it at once.
    void setFigure(const QString& figure, double value, const QString& unit, Theme::AdaptiveColor color,
                   bool animated = true);
    const QString& figure() const { return readout_.text(); }
    const QString& unit() const { return unit_; }
    const Theme::AdaptiveColor& color() const { return color_; }
    // The share of its full size the figure is drawn at in the current width.
    double scale() const;
    bool isAnimating() const;
    void tick() { ticker_.tick(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont figureFont(double scale) const;
    // What a paint needs of the fonts, measured once per width, text and unit.
    struct Layout {
        int width = -1;
        QString text, unit;
        double scale = 1;
        QFont font;
        double ascent = 0, height = 0, baseline = 0, figureWidth = 0;
    };
    const Layout& layout() const;

    mutable Layout layout_;
    Theme::NumericReadout readout_;
    QString unit_;
    Theme::AdaptiveColor color_;
    Theme::FrameTicker ticker_;
};

}  // namespace brevanto
