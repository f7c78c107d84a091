#pragma once
// Recognises which SMC keys are sensors, of which class, and names them for
// people. Pure functions over the key, its data type and a sample value.
#include "BrevantoShared/SMCDataCodec.h"
#include "BrevantoShared/SensorModels.h"

#include <optional>
#include <string>
#include <string_view>

namespace brevanto::SensorClassifier {

// The range of believable temperatures, °C, both ends included.
inline constexpr double plausibleTemperatureMin = -40.0;
inline constexpr double plausibleTemperatureMax = 130.0;
bool isPlausibleTemperature(double celsius);

struct Classification {
    SensorClass sensorClass;
    std::string name;
    bool operator==(const Classification&) const = default;
};

// By the key's first character: "T" is a temperature when the type is sp78 or
// flt and the sample is plausible (named from the prefix table); "P", "V" and
// "I" are power, voltage and current when the type is flt; "F…c" is a fan
// speed whatever the type. Everything else is `other`.
Classification classify(std::string_view key, SMCDataType type, std::optional<double> sample);

}  // namespace brevanto::SensorClassifier
