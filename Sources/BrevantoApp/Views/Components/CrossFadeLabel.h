#pragma once
// One line of plain text in a theme font and colour whose changes cross-fade:
// the old text fades out while the new one fades in, on the given spring (or
// the 0.15 s ease-in-out under Reduce Motion). Long text is elided. Frames run
// only while a change is in progress. Shown without animation, a text still
// leaves the next change its spring.
#include <QFont>
#include <QString>
#include <QWidget>

#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Theme/Palette.h"

namespace brevanto {

class CrossFadeLabel : public QWidget {
    Q_OBJECT
public:
    static constexpr int framesPerSecond = 60;

    CrossFadeLabel(const QString& text, const QFont& font, Theme::AdaptiveColor color, const Theme::Spring& spring,
                   QWidget* parent = nullptr);

    // The first text appears at once; later ones cross-fade (unless `animated` is false).
    void setText(const QString& text, bool animated = true);
    const QString& text() const { return fade_.value(); }
    bool isAnimating() const { return fade_.isAnimating(Theme::animationNow()); }
    void tick() { ticker_.tick(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme::AdaptiveColor color_;
    Theme::Spring spring_;
    Theme::MotionAwareAnimation<QString> fade_;
    Theme::FrameTicker ticker_;
};

}  // namespace brevanto
