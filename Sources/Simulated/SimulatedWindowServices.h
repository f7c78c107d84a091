#pragma once
// The window services of the simulated Mac: what the fallback does with a
// window's level and behaviour, and an occlusion state the tests set, since
// an offscreen window is always exposed. A window the tests cover (fully
// hidden behind others, on another workspace) reads as not seen even while
// shown; minimising and hiding count as everywhere else.
#include <QPointer>
#include <QWindow>

#include <vector>

#include "Platform/WindowServices.h"

namespace brevanto::sim {

class SimulatedWindowServices final : public WindowServices {
public:
    bool isOccludedVisible(const QWindow& window) const override;

    // Covers or uncovers `window` and tells its observers.
    void setCovered(QWindow& window, bool covered);
    bool isCovered(const QWindow& window) const;

private:
    std::vector<QPointer<QWindow>> covered_;
};

}  // namespace brevanto::sim
