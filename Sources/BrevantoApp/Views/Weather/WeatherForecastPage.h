#pragma once
// The weather card's forecast page, 148 points high: on the leading side the
// temperature with its unit, the one-line forecast, the almanac's outlook when
// there is one, and at the bottom the hour strip; on the trailing side the
// condition's glyph block. Before the engine's first weather update the whole
// page is drawn at 45 %. The page is wider than the card's content by the
// glyph's glow overhang on either side (ConditionGlyph::glowOverhang), room
// only the glow draws in.
//
// For assistive technologies the page is one element named "Weather: Clear.
// 40 degrees Celsius. Clear · steady", its description the outlook and the
// spoken hour strip, read when asked: the forecast follows the temperatures,
// so no change of it is announced.
#include <QWidget>

#include "BrevantoApp/Views/Weather/WeatherHeroPresenter.h"

class QGraphicsOpacityEffect;

namespace brevanto {

class ConditionGlyph;
class CrossFadeLabel;
class HourlyStrip;
class ShrinkingLabel;
class WeatherFigure;

class WeatherForecastPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int pageHeight = 148;
    static constexpr int rowSpacing = 24;
    static constexpr int columnSpacing = 6;
    static constexpr int minimumGap = 12;
    static constexpr int minimumStripGap = 8;

    explicit WeatherForecastPage(QWidget* parent = nullptr);

    // What the page shows; `figureKey` keys the figure's roll (the engine's
    // displayed temperature). `animated` false shows it all at once.
    void setPresentation(const WeatherHeroPresenter::Forecast& forecast, double figureKey, bool animated = true);
    const WeatherHeroPresenter::Forecast& presentation() const { return forecast_; }
    // The outlook and the spoken strip, as assistive technologies hear them after the name.
    QString accessibleDescription() const;

    WeatherFigure* figure() const { return figure_; }
    CrossFadeLabel* forecastLine() const { return line_; }
    ShrinkingLabel* outlookLine() const { return outlook_; }
    HourlyStrip* strip() const { return strip_; }
    ConditionGlyph* glyph() const { return glyph_; }
    // The page's own opacity (0.45 before the first weather update).
    double contentOpacity() const;

private:
    WeatherHeroPresenter::Forecast forecast_;
    QWidget* content_;
    QGraphicsOpacityEffect* fade_ = nullptr;
    WeatherFigure* figure_;
    CrossFadeLabel* line_;
    ShrinkingLabel* outlook_;
    HourlyStrip* strip_;
    ConditionGlyph* glyph_;
};

}  // namespace brevanto
