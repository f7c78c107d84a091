// Fan health: each driven fan judged against its command on every pass, its
// warning published and its notice raised or re-armed.
#include "BrevantoApp/Engine/BrevantoEngine.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Platform/Foundation/Format.h"

namespace brevanto {

namespace {

constexpr std::string_view stalledTitle = "Brevanto: Fan May Have Failed";
constexpr std::string_view underperformingTitle = "Brevanto: Fan May Be Obstructed";

// The command a fan is judged against: what was sent, but never beyond the
// fan's maximum (turbo asks for the largest integer and the driver clamps it;
// a failed write leaves that request as the last step). None for a request
// that is no number.
std::optional<double> judgedCommand(double sent, double maxRPM) {
    if (std::isnan(sent)) return std::nullopt;
    if (std::isfinite(maxRPM) && maxRPM > 0) return std::min(sent, maxRPM);
    return std::isfinite(sent) ? std::optional<double>(sent) : std::nullopt;
}

}  // namespace

std::string BrevantoEngine::fanHealthAlertKey(int fan) { return "fanhealth." + std::to_string(fan); }

std::string BrevantoEngine::fanHealthDisplayName(int fan, const std::vector<int>& sortedIDs) {
    if (sortedIDs.size() == 1) return "Fan";
    if (sortedIDs.size() == 2) return fan == sortedIDs.front() ? "Left Fan" : "Right Fan";
    return "Fan " + std::to_string(static_cast<long long>(fan) + 1);
}

// Judged only while the helper is connected and the engine drives the fans:
// without the helper the last command never reached the fan.
void BrevantoEngine::evaluateFanHealth(const std::vector<FanStatus>& fans) {
    if (!fanHealthWarningsEnabled()) return;
    const Instant at = fanHealthClock().now();
    std::vector<int> sortedIDs;
    for (const FanStatus& fan : fans) sortedIDs.push_back(fan.id);
    std::sort(sortedIDs.begin(), sortedIDs.end());

    struct Judged {
        const FanStatus* fan;
        std::optional<double> command;
        std::optional<FanHealthMonitor::Event> event;
    };
    std::vector<Judged> judged;
    const bool driving = isControlling() && helperState().isConnected();
    for (const FanStatus& fan : fans) {
        std::optional<double> command;
        if (driving && fan.currentRPMValid) {
            if (const auto sent = rampedTargets().find(fan.id); sent != rampedTargets().end()) {
                command = judgedCommand(sent->second, fan.maxRPM);
            }
        }
        judged.push_back({&fan, command, std::nullopt});
    }
    fanHealth.modify([&](FanHealthMonitor& monitor) {
        for (Judged& j : judged) j.event = monitor.observe(j.fan->id, j.command, j.fan->currentRPM, at);
    });

    for (const Judged& j : judged) {
        if (!j.event) continue;
        const int id = j.fan->id;
        const std::string name = fanHealthDisplayName(id, sortedIDs);
        const std::string key = fanHealthAlertKey(id);
        switch (j.event->kind) {
            case FanHealthMonitor::Event::Kind::stalled:
                fanHealthWarnings.modify([&](auto& warnings) { warnings[id] = FanHealthMonitor::Warning::stalled; });
                alerts_.updateRule(key, true, std::string(stalledTitle),
                                   name + " is commanded to " + Format::fixed(j.command.value_or(0), 0) +
                                       " RPM but isn't spinning.");
                break;
            case FanHealthMonitor::Event::Kind::underperforming:
                fanHealthWarnings.modify(
                    [&](auto& warnings) { warnings[id] = FanHealthMonitor::Warning::underperforming; });
                alerts_.updateRule(key, true, std::string(underperformingTitle),
                                   name + " only reaches " + Format::fixed(j.event->actualRPM, 0) + " of " +
                                       Format::fixed(j.event->commandedRPM, 0) +
                                       " RPM. Dust or an obstruction may be limiting it.");
                break;
            case FanHealthMonitor::Event::Kind::recovered:
                if (fanHealthWarnings().contains(id)) {
                    fanHealthWarnings.modify([&](auto& warnings) { warnings.erase(id); });
                }
                alerts_.updateRule(key, false, {}, {});
                break;
        }
    }
}

}  // namespace brevanto
