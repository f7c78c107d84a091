#pragma once
// The background of a sheet (a dialog over a window): the ambient backdrop of
// the environment's scene at full texture scale, or the plain card colour
// while Reduce Transparency is on. A sheet is a window of its own, so it sets
// the backdrop scene and glass frost on itself (followEngineEnvironment).
#include "BrevantoApp/Theme/AmbientBackdrop.h"

namespace brevanto {

class SheetBackdrop final : public AmbientBackdrop {
    Q_OBJECT
public:
    explicit SheetBackdrop(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace brevanto
