#include "BrevantoApp/Theme/ImageDither.h"

#include <QRgba64>
#include <array>
#include <cstdint>

namespace brevanto::Theme {

namespace {

// The 8×8 Bayer matrix, built from the 2×2 one: M(2n) = [4M, 4M+2; 4M+3, 4M+1].
constexpr std::array<std::array<std::uint8_t, 8>, 8> makeBayer() {
    std::array<std::array<std::uint8_t, 8>, 8> m{};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            int v = 0;
            for (int bit = 0; bit < 3; ++bit) {
                const int xb = (x >> bit) & 1;
                const int yb = (y >> bit) & 1;
                // Within each 2×2 cell: 0 top left, 2 top right, 3 bottom left, 1 bottom right.
                const int cell = (xb ^ yb) == 0 ? (xb == 0 ? 0 : 1) : (xb == 1 ? 2 : 3);
                v += cell << (2 * (2 - bit));
            }
            m[y][x] = std::uint8_t(v);
        }
    }
    return m;
}

constexpr auto kBayer = makeBayer();

// One 16-bit channel to 8 bits: floor(c · 255 / 65535 + (t + 0.5) / 64).
inline std::uint32_t dither(std::uint32_t c16, std::uint32_t offset) {
    const std::uint32_t out = (c16 * 255u + offset) / 65535u;
    return out > 255u ? 255u : out;
}

}  // namespace

int orderedDitherThreshold(int x, int y) { return kBayer[y & 7][x & 7]; }

QImage ditheredToRgb32(const QImage& precise) {
    if (precise.isNull()) return {};
    const QImage source = precise.format() == QImage::Format_RGBA64_Premultiplied
                              ? precise
                              : precise.convertToFormat(QImage::Format_RGBA64_Premultiplied);
    QImage out(source.size(), QImage::Format_RGB32);
    out.setDevicePixelRatio(precise.devicePixelRatio());
    // (t + 0.5) / 64 of one 8-bit step, in the units of c · 255.
    std::array<std::uint32_t, 64> offsets{};
    for (int t = 0; t < 64; ++t) offsets[std::size_t(t)] = std::uint32_t((2 * t + 1) * 65535u / 128u);
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgba64*>(source.constScanLine(y));
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            const std::uint32_t offset = offsets[std::size_t(kBayer[y & 7][x & 7])];
            // An opaque picture: premultiplied and plain components agree.
            const QRgba64 px = in[x];
            line[x] = qRgb(int(dither(px.red(), offset)), int(dither(px.green(), offset)),
                           int(dither(px.blue(), offset)));
        }
    }
    return out;
}

}  // namespace brevanto::Theme
