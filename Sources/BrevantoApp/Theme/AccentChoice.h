#pragma once
// The accent colour the user picks for every accented element, and the
// process-wide choice the engine keeps in step with its setting.
#include <QColor>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace brevanto::Theme {

class AccentChoice {
public:
    enum Value : std::uint8_t { system, sky, teal, indigo, violet, graphite };

    constexpr AccentChoice(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }     // NOLINT(google-explicit-constructor)
    constexpr Value value() const { return value_; }

    // "system", "sky", "teal", "indigo", "violet", "graphite".
    std::string_view rawValue() const;
    // "System", "Sky", "Teal", "Indigo", "Violet", "Graphite".
    std::string_view displayName() const;
    // The fixed sRGB colour; `system` follows the desktop's accent colour.
    QColor color() const;

    static const std::array<AccentChoice, 6>& allCases();
    // Exact, case-sensitive match of a raw value.
    static std::optional<AccentChoice> fromRaw(std::string_view raw);

private:
    Value value_;
};

// The accent colour used when the desktop names none (no GUI application).
QColor fallbackSystemAccent();

// The process-wide choice: `system` until the engine sets its stored one.
AccentChoice currentAccentChoice();
void setCurrentAccentChoice(AccentChoice choice);

// The colour of the current choice at the moment of reading (never cached).
QColor accent();

}  // namespace brevanto::Theme

template <>
struct std::hash<brevanto::Theme::AccentChoice> {
    std::size_t operator()(brevanto::Theme::AccentChoice c) const noexcept { return std::hash<int>()(c.value()); }
};
