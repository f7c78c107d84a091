/*
 * Converts Celsius to Fahrenheit and formats the number with Format::fixed at one or zero
 * decimals.
 */
#include "BrevantoShared/TemperatureFormat.h"

#include "Platform/Foundation/Format.h"

namespace brevanto::TemperatureFormat {

// Example: 100 → 900 / 5 + 32 = 212, and -40 maps to -40.
double toFahrenheit(double celsius) { return ((celsius * 9) / 5) + 32; }

std::string value(double celsius, bool fahrenheit, bool precise) {
    const double v = fahrenheit ? toFahrenheit(celsius) : celsius;
    return Format::fixed(v, precise ? 1 : 0);
}

std::string display(double celsius, bool fahrenheit, bool precise) {
    return value(celsius, fahrenheit, precise) + (fahrenheit ? "\u00B0F" : "\u00B0C");
}

}  // namespace brevanto::TemperatureFormat
