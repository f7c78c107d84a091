#pragma once
// The weather card's hour strip: one column per reading, 18 points apart,
// each the hour's label, a dot in the reading's heat colour and the reading
// in whole degrees. Forecast readings are drawn fainter: their figure in the
// tertiary colour, their dot at 75 % (their texts stay at full strength, the
// tertiary colour being as faint as text may be). A new list cross-fades in on the smooth spring
// (0.15 s ease-in-out under Reduce Motion). Decorative for assistive
// technologies: the page around it speaks the strip.
#include <QWidget>

#include <vector>

#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Views/Weather/WeatherHeroPresenter.h"

namespace brevanto {

class HourlyStrip : public QWidget {
    Q_OBJECT
public:
    using Columns = std::vector<WeatherHeroPresenter::HourColumn>;
    static constexpr int columnSpacing = 18;
    static constexpr int rowSpacing = 4;
    static constexpr int dotDiameter = 7;
    // Follows the live hour as it changes: 30 frames a second, as the figure above it.
    static constexpr int framesPerSecond = 30;
    // The largest change of a dot's colour channel (of 255) that counts as no change.
    static constexpr int invisibleColourStep = 2;

    explicit HourlyStrip(QWidget* parent = nullptr);

    // `animated` false shows the list at once.
    void setColumns(const Columns& columns, bool animated = true);
    const Columns& columns() const { return columns_.value(); }
    // Each column's rectangle as laid out for `columns` (tests and drawing).
    std::vector<QRectF> columnRects(const Columns& columns) const;
    bool isAnimating() const { return columns_.isAnimating(Theme::animationNow()); }
    void tick() { ticker_.tick(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static bool looksTheSame(const Columns& a, const Columns& b);
    void paintColumns(QPainter& painter, const Columns& columns, double opacity);

    Theme::MotionAwareAnimation<Columns> columns_;
    Theme::FrameTicker ticker_;
};

}  // namespace brevanto
