#pragma once
// The temperature text every view, the status item and the notifications show.
#include <string>

namespace brevanto::TemperatureFormat {

// x × 9 / 5 + 32: the one conversion every Fahrenheit text uses.
double toFahrenheit(double celsius);

// The value in °C or °F (x × 9 / 5 + 32) with one decimal when `precise`, else
// none, rounded as the C library's "%.1f"/"%.0f" do, with "." as the decimal point
// whatever the locale, followed by "°C" or "°F".
std::string display(double celsius, bool fahrenheit, bool precise);

// The same number text without the degree sign and unit letter.
std::string value(double celsius, bool fahrenheit, bool precise);

}  // namespace brevanto::TemperatureFormat
