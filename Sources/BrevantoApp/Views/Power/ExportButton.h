#pragma once
// The Power page's "Export CSV" button: a capsule with a hairline border and
// a soft shadow holding a symbol and a label in the accent colour (deepened or
// lifted until it reads 4.5:1 on the capsule over any glass); after a
// save it flashes "Exported" in green with a green border and a deeper
// shadow, moving between the two looks on the snappy spring (0.15 s under
// Reduce Motion). It lightens under the pointer and shrinks a little while
// pressed. Disabled it is the idle look, dimmed.
//
// Assistive technologies read what it shows: "Export power history as CSV"
// while idle, "Exported" during the flash, which is told once as it comes
// (the way back to idle is not told); a failed export's text, while the
// export it follows has failed, is its description, told once too.
#include <QAbstractButton>
#include <QImage>

#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Views/Power/PowerAnalyticsPresenter.h"

namespace brevanto {

class ExportButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int horizontalInset = 12;
    static constexpr int verticalInset = 8;
    static constexpr int spacing = 7;
    static constexpr double borderWidth = 0.5;
    // Room kept around the capsule for its shadow.
    static constexpr int shadowRoom = 8;
    static constexpr int framesPerSecond = 60;

    explicit ExportButton(QWidget* parent = nullptr);

    void setExported(bool exported, bool animated = true);
    bool isExported() const { return exported_.target() >= 1; }
    // How far the look is towards "Exported" now (0 idle, 1 exported).
    double exportedShare() const;
    // The face's text now.
    QString shownText() const;
    // What a failed export says (empty: no failure), the button's description.
    void setFailure(const QString& text);
    const QString& failure() const { return failure_; }
    bool isAnimating() const { return exported_.isAnimating(Theme::animationNow()); }
    void tick() { ticker_.tick(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The capsule face: the button's rectangle less the room kept for its shadow.
    QRectF capsuleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Only the capsule takes clicks: the room kept for its shadow does not.
    bool hitButton(const QPoint& pos) const override;

private:
    const QImage& shadowImage(const PowerAnalyticsPresenter::ExportLook& look, double dpr);

    Theme::AnimatedValue exported_;
    QString failure_;
    Theme::FrameTicker ticker_;
    // The two looks' shadows, blurred once per size.
    QImage shadows_[2];
    QSize shadowSizes_[2];
};

}  // namespace brevanto
