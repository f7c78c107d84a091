#pragma once
// Names of the per-fan SMC keys: "F", the fan's index as one digit, and a
// two-letter suffix.
#include <string>

namespace brevanto::FanKey {

// Number of fans.
inline constexpr const char* fanCount = "FNum";
// Force/test switch; defined for completeness, never read or written.
inline constexpr const char* forceTest = "Ftst";

// Precondition for every function: 0 <= index <= 9.
std::string current(int index);  // current speed, RPM
std::string minimum(int index);  // hardware minimum, RPM
std::string maximum(int index);  // hardware maximum, RPM
std::string target(int index);   // target speed, RPM
std::string mode(int index);     // non-zero: under manual control

}  // namespace brevanto::FanKey
