#pragma once
// A small indeterminate progress indicator: an arc turning once a second,
// drawn at most twelve times a second and only while shown; under Reduce
// Motion it stands still.
#include <QWidget>

#include "BrevantoApp/Theme/Motion.h"

namespace brevanto {

class CCActivityIndicator : public QWidget {
    Q_OBJECT
public:
    static constexpr int side = 16;
    static constexpr int framesPerSecond = 12;

    explicit CCActivityIndicator(QWidget* parent = nullptr);
    bool isTicking() const { return ticker_.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool isMoving() const;
    Theme::FrameTicker ticker_;
};

}  // namespace brevanto
