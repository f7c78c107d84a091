#pragma once
// An on/off switch with its title: a check box drawn as a capsule track (the
// accent colour when on) with a round knob that slides across on the snappy
// spring (0.15 s under Reduce Motion). Assistive technologies see a check box
// named by its title, checked when on.
#include <QCheckBox>

#include "BrevantoApp/Theme/Motion.h"

namespace brevanto {

class SwitchToggle : public QCheckBox {
    Q_OBJECT
public:
    static constexpr int trackWidth = 34;
    static constexpr int trackHeight = 20;
    static constexpr int spacing = 10;
    static constexpr int framesPerSecond = 60;

    explicit SwitchToggle(const QString& title, QWidget* parent = nullptr);

    // Shows `on` without a signal and without the slide (a refresh).
    void showState(bool on);
    // How far the knob is across now (0 off, 1 on).
    double knobPosition() const { return knob_.value(Theme::animationNow()); }
    void tick() { ticker_.tick(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void slideTo(bool on);
    Theme::AnimatedValue knob_;
    Theme::FrameTicker ticker_;
};

}  // namespace brevanto
