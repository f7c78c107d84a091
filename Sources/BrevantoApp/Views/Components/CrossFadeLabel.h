#pragma once
// Plain text in a theme font and colour whose changes cross-fade: the old
// text fades out while the new one fades in, on the given spring (or the
// 0.15 s ease-in-out under Reduce Motion). One line by default, long text
// elided; with word wrap on, the text wraps and the label's height moves from
// the old text's to the new one's along the same curve. Frames run only while
// a change is in progress. Shown without animation, a text still leaves the
// next change its spring. Assistive technologies read it as a static text
// named by the new text when they ask; it tells of no change (what it shows,
// a driving status or a forecast, follows the engine, and the control that
// changed it tells of its own change).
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
    // The text leaving in the change under way (the text itself at rest).
    const QString& previousText() const { return isAnimating() ? fade_.previous() : fade_.value(); }
    // How far the change under way is: 0 the old text, 1 the new one.
    double progress() const;
    bool isAnimating() const { return fade_.isAnimating(Theme::animationNow()); }
    void tick() { ticker_.tick(); }

    void setWordWrap(bool wrap);
    bool wordWrap() const { return wrap_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wrap_; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void frame();
    // Asks the layouts around for a new height.
    void relayout();
    // The height `text` takes wrapped to `width`.
    int wrappedHeight(const QString& text, int width) const;

    bool wrap_ = false;
    mutable int shownHeight_ = -1;  // the height last asked for while wrapping
    Theme::AdaptiveColor color_;
    Theme::Spring spring_;
    Theme::MotionAwareAnimation<QString> fade_;
    Theme::FrameTicker ticker_;
};

}  // namespace brevanto
