#include "BrevantoShared/TemperatureFormat.h"

#include "Platform/Foundation/Format.h"

namespace brevanto::TemperatureFormat {

std::string value(double celsius, bool fahrenheit, bool precise) {
    double v = fahrenheit ? ((celsius * 9) / 5) + 32 : celsius;
    return Format::fixed(v, precise ? 1 : 0);
}

std::string display(double celsius, bool fahrenheit, bool precise) {
    return value(celsius, fahrenheit, precise) + (fahrenheit ? "\u00B0F" : "\u00B0C");
}

}  // namespace brevanto::TemperatureFormat
