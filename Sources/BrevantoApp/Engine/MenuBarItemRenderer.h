#pragma once
// The three small text rules that keep the status item's readout short and
// steady: which sensor counts as the hottest, how a sensor name is shortened,
// and how a fan speed is rounded for display. No state, no side effects.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BrevantoShared/SensorModels.h"

namespace brevanto {

struct MenuBarItemRenderer {
    MenuBarItemRenderer() = delete;

    // Letters kept of a long first word.
    static constexpr int shortNameLength = 8;
    // Fan speeds are shown in steps of this many RPM.
    static constexpr long long rpmStep = 50;

    // The hottest of the named sensors (name differs from key), or of all of
    // them when none is named; the first of equal values wins. A sensor
    // without a finite reading never counts. None for an empty list.
    static std::optional<SMCSensor> hottestSensor(const std::vector<SMCSensor>& sensors);

    // The first blank-separated word of `name` (the whole name when it has
    // none), cut to its first 8 characters as the user sees them.
    static std::string shortSensorName(std::string_view name);

    // A whole decimal number (an optional sign, then digits only, within a
    // 64-bit integer) rounded to the nearest 50, halves away from zero; any
    // other text unchanged.
    static std::string quantizedRPMText(std::string_view text);

    // The whole decimal number of `text`, as quantizedRPMText reads it; none
    // for any other text or one beyond a 64-bit integer.
    static std::optional<long long> parseWholeNumber(std::string_view text);
};

}  // namespace brevanto
