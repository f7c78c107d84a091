#pragma once
// 128-bit identifiers in the stored forms' 36-character hyphenated text.
#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace brevanto {

class Uuid {
public:
    // The nil identifier (all zero).
    constexpr Uuid() = default;
    constexpr explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

    // A random version-4 identifier.
    static Uuid random();
    // Parses the 8-4-4-4-12 hexadecimal form in either case; nothing for anything else.
    static std::optional<Uuid> parse(std::string_view text);
    // Parses a literal known to be valid (built-in ids); aborts on a malformed one.
    static Uuid fromLiteral(std::string_view text);

    // Upper-case 36-character form, e.g. "00000000-0000-0000-0000-000000000001".
    std::string toString() const;
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }
    bool isNil() const;

    auto operator<=>(const Uuid&) const = default;
    bool operator==(const Uuid&) const = default;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace brevanto

template <>
struct std::hash<brevanto::Uuid> {
    std::size_t operator()(const brevanto::Uuid& u) const noexcept;
};
