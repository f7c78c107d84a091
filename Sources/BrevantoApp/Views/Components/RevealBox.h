#pragma once
// Shows and hides one content widget with a transition: the content fades in
// or out while the box's height follows it, so the layout around it opens and
// closes smoothly, and, when asked, the content moves in from the box's top
// edge. The change runs on the given spring, or on the 0.15 s ease-in-out
// while Reduce Motion is on. Fully hidden, the box takes no room at all.
//
// Time comes from the theme's animation clock: tests move a manual clock and
// call tick().
#include <QWidget>

#include "BrevantoApp/Theme/Motion.h"

class QGraphicsOpacityEffect;

namespace brevanto {

class RevealBox : public QWidget {
    Q_OBJECT
public:
    static constexpr int framesPerSecond = 60;

    // The box owns `content`.
    RevealBox(QWidget* content, const Theme::Spring& spring, bool movesFromTop, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    // Starts the transition towards shown or hidden; `animated` false jumps there.
    void setRevealed(bool revealed, bool animated = true);
    bool isRevealed() const { return revealed_; }
    // How far the content is shown now: 0 hidden, 1 shown.
    double progress() const;
    bool isAnimating() const;
    void tick() { ticker_.tick(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The content has finished leaving.
    void concealed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void frame();
    int contentHeight() const;
    void placeContent();

    QWidget* content_;
    bool movesFromTop_;
    bool revealed_ = false;
    Theme::Spring spring_;
    Theme::AnimatedValue progress_;
    QGraphicsOpacityEffect* fade_;
    Theme::FrameTicker ticker_;
};

}  // namespace brevanto
