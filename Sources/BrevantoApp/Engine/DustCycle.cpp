/*
 * Builds the pulse pattern once, on first use. It turns elapsed time, control temperature and
 * helper link into a verdict by summing step durations until one ends after the elapsed time.
 */
#include "BrevantoApp/Engine/DustCycle.h"

namespace brevanto::DustCycle {

const std::vector<Step>& pattern() {
    static const std::vector<Step> steps = [] {
        std::vector<Step> built;
        for (int i = 0; i < 5; ++i) {
            built.push_back({0.8, std::chrono::seconds(3)});
            built.push_back({0.3, std::chrono::seconds(2)});
        }
        return built;
    }();
    return steps;
}

Verdict verdict(Duration elapsed, double controlTemp, bool helperConnected) {
    if (!helperConnected) return Verdict::abortHelperLost();
    if (!(controlTemp < abortTemperature)) return Verdict::abortOverTemp();
    if (elapsed < totalDuration) {
        const std::vector<Step>& steps = pattern();
        Duration end{};
        for (std::size_t i = 0; i < steps.size(); ++i) {
            end += steps[i].duration;
            // At 4 s the running ends are 3 s, then 5 s, so step 1 (0.3) runs with 21 s left.
            // Exactly 3 s also lands in step 1.
            if (end > elapsed) {
                return Verdict::run(steps[i].dutyFraction, static_cast<int>(i), totalDuration - elapsed);
            }
        }
    }
    return Verdict::finished();
}

}  // namespace brevanto::DustCycle
