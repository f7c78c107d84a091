#pragma once
// The change of page in the main window's detail column: the outgoing page
// (a picture of it taken as it leaves) fades out while the incoming one fades
// in and grows from 98 % of its size about its centre, on the smooth spring,
// or the 0.15 s ease-in-out under Reduce Motion. The incoming page is live
// from the start: it only looks faded and smaller while the change runs.
// Frames run only while it does; a new change finishes the one under way.
#include <QGraphicsEffect>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "BrevantoApp/Theme/Motion.h"

namespace brevanto {

class PageEntranceEffect final : public QGraphicsEffect {
    Q_OBJECT
public:
    static constexpr double startScale = 0.98;
    explicit PageEntranceEffect(QObject* parent = nullptr) : QGraphicsEffect(parent) {}
    void setProgress(double progress);
    double progress() const { return progress_; }

protected:
    void draw(QPainter* painter) override;

private:
    double progress_ = 0;
};

class PageTransition : public QWidget {
    Q_OBJECT
public:
    static constexpr int framesPerSecond = 60;

    // An overlay over `area` (its parent), taking no input.
    explicit PageTransition(QWidget* area);

    // Starts a change from `outgoing` (a picture of the old page at `outgoingRect`,
    // area coordinates; none: nothing to fade out) to `incoming`.
    void begin(const QPixmap& outgoing, const QRect& outgoingRect, QWidget* incoming);
    // Ends the change under way at once.
    void finish();
    bool isRunning() const;
    double progress() const;
    void tick() { ticker_.tick(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void frame();

    Theme::Transition transition_;
    QPixmap outgoing_;
    QRect outgoingRect_;
    QPointer<QWidget> incoming_;
    QPointer<PageEntranceEffect> effect_;
    Theme::FrameTicker ticker_;
};

}  // namespace brevanto
