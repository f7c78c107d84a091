/*
 * Marks windows as covered for tests and reports a covered window as not visible on top of the
 * base rule.
 */
#include "Simulated/SimulatedWindowServices.h"

#include <algorithm>

namespace brevanto::sim {

bool SimulatedWindowServices::isOccludedVisible(const QWindow& window) const {
    return WindowServices::isOccludedVisible(window) && !isCovered(window);
}

bool SimulatedWindowServices::isCovered(const QWindow& window) const {
    return std::any_of(covered_.begin(), covered_.end(), [&](const QPointer<QWindow>& w) { return w == &window; });
}

void SimulatedWindowServices::setCovered(QWindow& window, bool covered) {
    // Removing the window first keeps it listed at most once, and null entries drop destroyed
    // windows.
    std::erase_if(covered_, [&](const QPointer<QWindow>& w) { return w.isNull() || w == &window; });
    if (covered) covered_.emplace_back(&window);
    occlusionMayHaveChanged(window);
}

}  // namespace brevanto::sim
