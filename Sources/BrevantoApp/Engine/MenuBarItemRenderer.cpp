/*
 * Pure helpers for the status item's text. hottestSensor scans the list twice, first named sensors
 * only, then all of them, and keeps the highest finite reading. shortSensorName takes the first
 * blank-separated word and cuts it by grapheme count. quantizedRPMText parses the text with
 * parseWholeNumber and rounds to rpmStep, passing any text it cannot parse through unchanged.
 */
#include "BrevantoApp/Engine/MenuBarItemRenderer.h"

#include <QString>
#include <QTextBoundaryFinder>

#include <cmath>
#include <cstdint>
#include <limits>

#include "BrevantoShared/SensorSelection.h"
#include "Platform/Foundation/Format.h"

namespace brevanto {

std::optional<SMCSensor> MenuBarItemRenderer::hottestSensor(const std::vector<SMCSensor>& sensors) {
    // The strict > keeps the earliest of equal readings, and NaN and infinities are skipped before
    // any comparison.
    const auto pick = [&](bool namedOnly) -> const SMCSensor* {
        const SMCSensor* best = nullptr;
        for (const SMCSensor& sensor : sensors) {
            if (!std::isfinite(sensor.currentTemp)) continue;
            if (namedOnly && !SensorSelection::isNamed(sensor)) continue;
            if (!best || sensor.currentTemp > best->currentTemp) best = &sensor;
        }
        return best;
    };
    const SMCSensor* best = pick(true);
    // The pass over all sensors runs only when no named sensor has a finite reading.
    if (!best) best = pick(false);
    if (!best) return std::nullopt;
    return *best;
}

std::string MenuBarItemRenderer::shortSensorName(std::string_view name) {
    std::string_view word = name;
    // A name made only of blanks, or an empty one, finds no start and is kept whole.
    const std::size_t start = name.find_first_not_of(' ');
    if (start != std::string_view::npos) {
        const std::size_t end = name.find(' ', start);
        word = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    }
    const QString text = QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype cut = -1;
    // Each boundary ends one grapheme, so count ends as the grapheme total and cut holds the
    // UTF-16 offset after the eighth; for Heatsinks that is 8, giving Heatsink.
    while (graphemes.toNextBoundary() != -1) {
        if (++count == shortNameLength) cut = graphemes.position();
    }
    if (count <= shortNameLength || cut < 0) return std::string(word);
    return text.left(cut).toStdString();
}

std::optional<long long> MenuBarItemRenderer::parseWholeNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    bool negative = false;
    std::size_t i = 0;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    // The magnitude may reach one past the largest value when negative.
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<long long>::max()) + (negative ? 1 : 0);
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // The check comes before multiplying so the uint64 never wraps: for positive text the
        // limit is 9223372036854775807, and 922337203685477580 followed by 8 fails because (limit
        // - 8) / 10 is 922337203685477579.
        if (magnitude > (limit - digit) / 10) return std::nullopt;
        magnitude = magnitude * 10 + digit;
    }
    if (!negative) return static_cast<long long>(magnitude);
    // Only -9223372036854775808 reaches the limit, and negating that magnitude as a long long
    // would overflow, so the minimum is returned directly.
    if (magnitude == limit) return std::numeric_limits<long long>::min();
    return -static_cast<long long>(magnitude);
}

std::string MenuBarItemRenderer::quantizedRPMText(std::string_view text) {
    const std::optional<long long> number = parseWholeNumber(text);
    if (!number) return std::string(text);
    // Truncating division keeps the remainder's sign, so halves round away
    // from zero on both sides; no number in range rounds beyond the range.
    constexpr long long half = rpmStep / 2;
    long long steps = *number / rpmStep;
    const long long remainder = *number % rpmStep;
    // With rpmStep 50, 1224 gives 24 steps with remainder 24 and shows 1200; 1225 gives remainder
    // 25 and 1250; -1225 gives -24 steps with remainder -25 and -1250.
    if (remainder >= half) ++steps;
    if (remainder <= -half) --steps;
    return Format::integer(steps * rpmStep);
}

}  // namespace brevanto
