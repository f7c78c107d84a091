#pragma once
// Holds one page and moves to the next with a transition: the new page comes
// in from the trailing edge while fading in, the old one leaves towards the
// leading edge while fading out (going back looks the same), on the smooth
// spring; under Reduce Motion the two only cross-fade, in 0.15 s. The page
// fills the host. The old page is released as soon as the new one arrives;
// what leaves is a picture of it.
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "BrevantoApp/Theme/Motion.h"

class QGraphicsOpacityEffect;

namespace brevanto {

class PageTransitionHost : public QWidget {
    Q_OBJECT
public:
    static constexpr int framesPerSecond = 60;

    explicit PageTransitionHost(QWidget* parent = nullptr);

    // Takes `page` (the host owns it); `animated` false shows it at once.
    void setPage(QWidget* page, bool animated = true);
    QWidget* page() const { return page_; }
    bool isMoving() const { return transition_.isRunning(Theme::animationNow()); }
    // The transition's progress now (1 at rest).
    double progress() const { return transition_.progress(Theme::animationNow()); }
    void tick() { ticker_.tick(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void frame();
    void placePage();

    QPointer<QWidget> page_;
    QPixmap leaving_;
    bool slides_ = true;
    Theme::Transition transition_;
    Theme::FrameTicker ticker_;
};

}  // namespace brevanto
