#include "Platform/Foundation/Format.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <system_error>

namespace brevanto::Format {

namespace {

// Enough for any double in fixed notation: sign, 309 integer digits, point.
constexpr int kFixedOverhead = 320;
// printf accepts any precision; beyond the exact expansion of the smallest
// subnormal (1074 fractional digits) every extra digit is a zero anyway.
constexpr int kMaxDigits = 1100;

int clampDigits(int digits) { return std::clamp(digits, 0, kMaxDigits); }

std::string nonFinite(double value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    return value < 0 ? "-inf" : "inf";
}

double powerOfTen(int digits) {
    double scale = 1.0;
    for (int i = 0; i < digits; ++i) scale *= 10.0;
    return scale;
}

}  // namespace

std::string fixed(double value, int digits) {
    if (!std::isfinite(value)) return nonFinite(value);
    digits = clampDigits(digits);
    std::string buffer(static_cast<std::size_t>(kFixedOverhead + digits), '\0');
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                std::chars_format::fixed, digits);
    if (result.ec != std::errc()) return nonFinite(value);  // unreachable: the buffer is large enough
    buffer.resize(static_cast<std::size_t>(result.ptr - buffer.data()));
    return buffer;
}

double roundHalfAwayFromZero(double value, int digits) {
    if (!std::isfinite(value)) return value;
    digits = std::clamp(digits, 0, 22);  // 1e22 is the largest exactly representable power of ten
    if (digits == 0) return std::round(value);
    const double scale = powerOfTen(digits);
    const double scaled = value * scale;
    // Values too large to carry a fraction at this scale are already whole.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0) return value;
    return std::round(scaled) / scale;
}

std::string halfAwayFromZero(double value, int digits) {
    if (!std::isfinite(value)) return nonFinite(value);
    digits = clampDigits(digits);
    return fixed(roundHalfAwayFromZero(value, digits), digits);
}

std::string truncated(double value, int digits) {
    if (!std::isfinite(value)) return nonFinite(value);
    digits = clampDigits(digits);
    double cut = value;
    if (digits == 0) {
        cut = std::trunc(value);
    } else if (digits <= 22) {
        const double scale = powerOfTen(digits);
        const double scaled = value * scale;
        if (std::isfinite(scaled) && std::fabs(scaled) < 4503599627370496.0) cut = std::trunc(scaled) / scale;
    }
    // Writing the cut value with the same digits must not round it back up:
    // the closest double to a short decimal prints back as that decimal.
    return fixed(cut, digits);
}

std::string shortest(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    const double magnitude = std::fabs(value);
    // Plain decimal notation for everyday magnitudes, exponent form for the
    // very large and very small (1e+16, 1e-05), as the round-trip description does.
    const bool plain = magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 1e16);
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                plain ? std::chars_format::fixed : std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    if (plain && text.find('.') == std::string::npos) text += ".0";
    return text;
}

std::string integer(long long value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

long long saturatingInt64(double value) {
    if (std::isnan(value)) return 0;
    // 2^63 is exact as a double; every double below it and at or above -2^63 fits.
    if (value >= 9223372036854775808.0) return LLONG_MAX;
    if (value < -9223372036854775808.0) return LLONG_MIN;
    return static_cast<long long>(value);
}

int saturatingInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0) return INT_MAX;
    if (value <= -2147483649.0) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace brevanto::Format
