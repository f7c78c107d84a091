/*
 * Finds the HID services that match the temperature usage pair, reads one temperature event from
 * each, and folds the samples into one median per product name. Construction can leave client_
 * null, and readAll then returns an empty list. aggregate is static and depends only on its
 * argument, so it can reduce samples from any source.
 */
#include "BrevantoSMC/HIDSensorSource.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <unordered_map>

namespace brevanto {

HIDSensorSource::HIDSensorSource() : HIDSensorSource(hid::eventSystem()) {}

HIDSensorSource::HIDSensorSource(const std::shared_ptr<hid::EventSystem>& system) {
    // A null system or a client that fails to be created leaves client_ null.
    if (!system) return;
    client_ = system->createClient();
    if (!client_) return;
    client_->setMatching({{std::string(hid::kIOHIDPrimaryUsagePageKey), kTemperatureUsagePage},
                          {std::string(hid::kIOHIDPrimaryUsageKey), kTemperatureUsage}});
}

std::vector<HIDSensorReading> HIDSensorSource::readAll() const {
    if (!client_) return {};
    const auto services = client_->copyServices();
    if (!services) return {};

    std::vector<std::pair<std::string, double>> samples;
    // An upper bound; services skipped below leave the reserved space unused.
    samples.reserve(services->size());
    for (const auto& service : *services) {
        if (!service) continue;
        const std::optional<std::string> product = service->copyProperty(hid::kIOHIDProductKey).asString();
        if (!product) continue;
        const auto event = service->copyEvent(hid::kIOHIDEventTypeTemperature, 0);
        if (!event) continue;
        samples.emplace_back(*product, event->floatValue(hid::kIOHIDEventFieldTemperatureLevel));
    }
    return aggregate(samples);
}

std::vector<HIDSensorReading> HIDSensorSource::aggregate(const std::vector<std::pair<std::string, double>>& samples) {
    std::vector<std::string> order;
    std::unordered_map<std::string, std::vector<double>> values;
    for (const auto& [name, value] : samples) {
        // Empty and "?" names are skipped, since they cannot identify a sensor.
        if (name.empty() || name == "?") continue;
        // A NaN fails both comparisons and is dropped with the out-of-range values.
        if (!(value >= kMinimumCelsius && value <= kMaximumCelsius)) continue;
        // try_emplace adds an empty list only the first time a name is seen. `order` records that
        // first appearance, because unordered_map iteration order is unspecified.
        auto [it, inserted] = values.try_emplace(name);
        if (inserted) order.push_back(name);
        it->second.push_back(value);
    }

    std::vector<HIDSensorReading> readings;
    readings.reserve(order.size());
    for (const auto& name : order) {
        auto& v = values[name];
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        // Each name in `order` has at least one value, so n is never 0. Readings 40, 42, 47 give
        // 42; readings 40, 42, 44, 50 give (42 + 44) / 2 = 43.
        const double median = n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
        readings.push_back({name, median});
    }
    return readings;
}

}  // namespace brevanto
