#pragma once
// One line of plain text in a theme colour whose changes cross-fade: the old
// text fades out while the new one fades in, on the smooth spring (0.15 s
// ease-in-out under Reduce Motion). Text wider than the line is elided.
#include <QFont>
#include <QString>
#include <QWidget>

#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Theme/Palette.h"

namespace brevanto {

class FadingLine : public QWidget {
    Q_OBJECT
public:
    static constexpr int framesPerSecond = 60;

    FadingLine(const QFont& font, Theme::AdaptiveColor color, QWidget* parent = nullptr);

    // `animated` false shows the text at once.
    void setText(const QString& text, bool animated = true);
    const QString& text() const { return text_.value(); }
    bool isAnimating() const { return text_.isAnimating(Theme::animationNow()); }
    void tick() { ticker_.tick(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Theme::AdaptiveColor color_;
    Theme::MotionAwareAnimation<QString> text_;
    Theme::FrameTicker ticker_;
};

}  // namespace brevanto
