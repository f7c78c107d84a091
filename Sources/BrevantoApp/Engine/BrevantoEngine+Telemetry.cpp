// One telemetry sample per pass that refreshed the sensors, with the overheat
// check and the alert rules. (The fan-health judgement, which runs on every
// pass, is BrevantoEngine+FanHealth.cpp's.)
#include "BrevantoApp/Engine/BrevantoEngine.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>


namespace brevanto {

void BrevantoEngine::recordTelemetry(const SensorPoller::Snapshot& snapshot) {
    if (!snapshot.sensorsRefreshed) return;

    std::vector<SMCSensor> named;
    for (const SMCSensor& sensor : snapshot.temperatureSensors) {
        if (sensor.sensorClass == SensorClass::temperature && sensor.name != sensor.key) named.push_back(sensor);
    }
    const std::vector<SMCSensor>& candidates = named.empty() ? snapshot.temperatureSensors.get() : named;
    // A sensor without a value never wins, so it cannot hide a hot one.
    const SMCSensor* hottest = nullptr;
    for (const SMCSensor& sensor : candidates) {
        if (!std::isfinite(sensor.currentTemp)) continue;
        if (!hottest || sensor.currentTemp > hottest->currentTemp) hottest = &sensor;
    }
    const double hottestTemp = hottest ? hottest->currentTemp : 0.0;

    double fanRPM = 0;
    std::vector<std::pair<double, double>> fanSpeeds;
    for (const FanStatus& fan : snapshot.fans) {
        if (std::isfinite(fan.currentRPM)) fanRPM = std::max(fanRPM, fan.currentRPM);
        fanSpeeds.emplace_back(fan.currentRPM, fan.maxRPM);
    }

    telemetry_.record(hottestTemp, fanRPM, powerTelemetry().systemWatts, PowerTelemetry::totalFanWatts(fanSpeeds));
    telemetryRecordCount.assign(telemetry_.systemWatts().totalAppended());
    lastMaxTempSample.assign(hottestTemp);
    isOverheating.assign(computeOverheat(hottestTemp, overheatThreshold()));
    alerts_.update(isOverheating(), hottest ? hottest->name : std::string(unknownSensorName), hottestTemp);
    evaluateAlertRules(named);
}

}  // namespace brevanto
