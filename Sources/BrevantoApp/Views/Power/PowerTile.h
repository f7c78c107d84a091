#pragma once
// One figure of the Power page: a symbol in a 20-point column, a caption, and
// at the trailing end the value in a large face whose digits roll when its
// number changes (a cross-fade under Reduce Motion). For assistive
// technologies the tile is one element, "Fan Draw, 2607 mW", read when asked
// and never announced as the figure changes.
#include <QWidget>

#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Views/Power/PowerAnalyticsPresenter.h"

namespace brevanto {

class PowerTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int symbolColumn = 20;
    static constexpr int spacing = 12;
    static constexpr int framesPerSecond = 60;

    explicit PowerTile(QWidget* parent = nullptr);

    // `animated` false shows the value at once.
    void setTile(const PowerAnalyticsPresenter::Tile& tile, bool animated = true);
    const PowerAnalyticsPresenter::Tile& tile() const { return tile_; }
    const QString& shownValue() const { return readout_.text(); }
    bool isAnimating() const { return readout_.isAnimating(Theme::animationNow()); }
    void tick() { ticker_.tick(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PowerAnalyticsPresenter::Tile tile_;
    Theme::NumericReadout readout_;
    Theme::FrameTicker ticker_;
};

}  // namespace brevanto
