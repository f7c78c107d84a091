/*
 * Makes, reads, writes and hashes 128-bit identifiers in the 36-character hyphenated hex form.
 * random() fills sixteen bytes from a per-thread generator and then sets the version and variant
 * bits. parse() accepts either letter case, and toString() always writes uppercase, so
 * parse(toString()) gives back the same bytes. fromLiteral() aborts the process on malformed text
 * instead of answering none.
 */
#include "Platform/Foundation/Uuid.h"

#include <cstdio>
#include <cstdlib>
#include <random>

namespace brevanto {

namespace {

// Indexed by a nibble from 0 to 15, so toString() only emits uppercase digits.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Offsets of the four hyphens in the 36-character form.
constexpr bool isHyphenPosition(std::size_t index) {
    return index == 8 || index == 13 || index == 18 || index == 23;
}

// Answers -1 for any other character, which parse() treats as failure.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Uuid Uuid::random() {
    // One generator per thread, seeded from the system's entropy source, so
    // concurrent callers never share generator state.
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    std::array<std::uint8_t, 16> bytes{};
    // Each 64-bit draw fills eight bytes, least significant byte first.
    for (std::size_t word = 0; word < 2; ++word) {
        std::uint64_t value = generator();
        for (std::size_t i = 0; i < 8; ++i) {
            bytes[word * 8 + i] = static_cast<std::uint8_t>(value >> (i * 8));
        }
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    // With exactly 36 characters, hex pairs start at 0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24 and so
    // on up to 34. So text[i + 1] stays in bounds and byteIndex ends at exactly 16.
    if (text.size() != 36) return std::nullopt;
    std::array<std::uint8_t, 16> bytes{};
    std::size_t byteIndex = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        int high = hexValue(text[i]);
        int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[byteIndex++] = static_cast<std::uint8_t>((high << 4) | low);
        i += 2;
    }
    return Uuid(bytes);
}

Uuid Uuid::fromLiteral(std::string_view text) {
    auto parsed = parse(text);
    if (!parsed) {
        std::fprintf(stderr, "malformed built-in identifier literal\n");
        std::abort();
    }
    return *parsed;
}

std::string Uuid::toString() const {
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping, at the offsets that
        // isHyphenPosition() checks.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(kHexDigits[bytes_[i] >> 4]);
        text.push_back(kHexDigits[bytes_[i] & 0x0F]);
    }
    return text;
}

bool Uuid::isNil() const {
    for (std::uint8_t b : bytes_) {
        if (b != 0) return false;
    }
    return true;
}

}  // namespace brevanto

std::size_t std::hash<brevanto::Uuid>::operator()(const brevanto::Uuid& u) const noexcept {
    // FNV-1a over the sixteen bytes.
    std::uint64_t h = 1469598103934665603ULL;
    for (std::uint8_t b : u.bytes()) {
        h ^= b;
        h *= 1099511628211ULL;
    }
    return static_cast<std::size_t>(h);
}
