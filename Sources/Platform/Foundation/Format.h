#pragma once
// Locale-free number text. Qt sets the C locale from the environment, so no
// fixed text with a number may go through printf or QString::arg.
#include <string>

namespace brevanto::Format {

// printf "%.<digits>f": fixed digits, ties as the C library rounds them (the exact
// binary value decides), "nan", "-nan", "inf" and "-inf" as printf writes them.
std::string fixed(double value, int digits);

// Rounds half away from zero to `digits` decimals (0 = whole numbers) and writes
// the result with exactly that many decimals.
std::string halfAwayFromZero(double value, int digits);

// Rounds half away from zero, as a double (digits may be 0).
double roundHalfAwayFromZero(double value, int digits = 0);

// Truncates toward zero to `digits` decimals and writes exactly that many.
std::string truncated(double value, int digits);

// Shortest text that reads back to the same double, always with a fraction or an
// exponent: 1200.0, -5.0, 0.1, 1e+300 stays as the shortest form; "nan", "inf", "-inf".
std::string shortest(double value);

// Integer text without grouping.
std::string integer(long long value);

// Safe double → 64-bit integer conversions: NaN gives 0, out-of-range values saturate.
long long saturatingInt64(double value);
int saturatingInt(double value);

}  // namespace brevanto::Format
