/*
 * Separable blurs over 32-bit premultiplied pixels: each pass runs over every row and then every
 * column through a strided Line view, so one line routine serves both directions. boxBlur repeats
 * a running-sum box three times; gaussianBlur uses an exact normalised kernel below σ 2, and above
 * that the box radius whose three passes match σ. frosted shrinks before blurring so a small box
 * reads as a wide blur once scaled back up. The four bytes of a pixel, alpha included, are
 * averaged as independent channels.
 */
#include "BrevantoApp/Theme/ImageBlur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace brevanto::Theme {

namespace {

// One line of pixels, read with a stride (rows: 1, columns: the row length).
struct Line {
    std::uint32_t* first;
    qsizetype stride;
    int length;
    // The stride counts pixels, not bytes.
    std::uint32_t& operator[](int i) const { return first[i * stride]; }
};

// Channel c is byte c counted from the low end.
std::uint32_t channel(std::uint32_t px, int c) { return (px >> (8 * c)) & 0xFF; }

// A running-sum box of width 2r+1 over one line; `scratch` holds the input.
void boxLine(const Line& line, int r, BlurEdges edges, std::vector<std::uint32_t>& scratch) {
    const int n = line.length;
    scratch.resize(n);
    // Copied because writing line[i] would overwrite pixels the window still has to add or remove.
    for (int i = 0; i < n; ++i) scratch[i] = line[i];
    const auto at = [&](int i) -> std::uint32_t {
        if (i >= 0 && i < n) return scratch[i];
        if (edges == BlurEdges::transparent) return 0;
        return scratch[std::clamp(i, 0, n - 1)];
    };
    const std::uint32_t width = 2 * r + 1;
    std::array<std::uint32_t, 4> sum{};
    for (int i = -r; i <= r; ++i) {
        const std::uint32_t px = at(i);
        for (int c = 0; c < 4; ++c) sum[c] += channel(px, c);
    }
    for (int i = 0; i < n; ++i) {
        std::uint32_t out = 0;
        // A rounded mean: with r 2 the width is 5, so a sum of 12 gives (12 + 2) / 5 = 2.
        for (int c = 0; c < 4; ++c) out |= ((sum[c] + width / 2) / width) << (8 * c);
        line[i] = out;
        const std::uint32_t enter = at(i + r + 1), leave = at(i - r);
        // Unsigned wraparound in the difference cancels out, because the true running sum never
        // goes below zero.
        for (int c = 0; c < 4; ++c) sum[c] += channel(enter, c) - channel(leave, c);
    }
}

// A normalised kernel over one line.
void kernelLine(const Line& line, const std::vector<double>& kernel, BlurEdges edges,
                std::vector<std::uint32_t>& scratch) {
    const int n = line.length;
    const int r = int(kernel.size() / 2);
    scratch.resize(n);
    for (int i = 0; i < n; ++i) scratch[i] = line[i];
    for (int i = 0; i < n; ++i) {
        std::array<double, 4> sum{};
        for (int k = -r; k <= r; ++k) {
            int j = i + k;
            if (j < 0 || j >= n) {
                // Missing neighbours add nothing and the weights are not renormalised, so
                // transparent edges fade out.
                if (edges == BlurEdges::transparent) continue;
                j = std::clamp(j, 0, n - 1);
            }
            const double w = kernel[k + r];
            for (int c = 0; c < 4; ++c) sum[c] += w * channel(scratch[j], c);
        }
        std::uint32_t out = 0;
        // Rounded, then held to a byte.
        for (int c = 0; c < 4; ++c) out |= std::uint32_t(std::clamp(std::lround(sum[c]), 0L, 255L)) << (8 * c);
        line[i] = out;
    }
}

template <typename Pass>
void eachLine(QImage& image, Pass pass) {
    const int w = image.width(), h = image.height();
    auto* bits = reinterpret_cast<std::uint32_t*>(image.bits());
    // Dividing by 4 assumes 4-byte pixels, which both callers ensure before calling.
    const qsizetype stride = image.bytesPerLine() / 4;
    for (int y = 0; y < h; ++y) pass(Line{bits + y * stride, 1, w});
    for (int x = 0; x < w; ++x) pass(Line{bits + x, stride, h});
}

void ensurePremultiplied(QImage& image) {
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
}

}  // namespace

void boxBlur(QImage& image, int radius, BlurEdges edges) {
    if (radius <= 0 || image.isNull()) return;
    ensurePremultiplied(image);
    std::vector<std::uint32_t> scratch;
    for (int pass = 0; pass < 3; ++pass) {
        eachLine(image, [&](const Line& line) { boxLine(line, radius, edges, scratch); });
    }
}

void gaussianBlur(QImage& image, double sigma, BlurEdges edges) {
    // Written negated so a NaN sigma is rejected as well.
    if (!(sigma > 0.05) || image.isNull()) return;
    ensurePremultiplied(image);
    std::vector<std::uint32_t> scratch;
    if (sigma < 2.0) {
        // Three deviations each side: σ 1 gives r 3 and a 7-tap kernel.
        const int r = int(std::ceil(3 * sigma));
        std::vector<double> kernel(2 * r + 1);
        double total = 0;
        for (int k = -r; k <= r; ++k) total += kernel[k + r] = std::exp(-k * k / (2 * sigma * sigma));
        for (double& w : kernel) w /= total;
        eachLine(image, [&](const Line& line) { kernelLine(line, kernel, edges, scratch); });
        return;
    }
    // Three boxes of width w have the variance 3 (w² − 1) / 12 = σ².
    const int radius = std::max(1, int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)));
    boxBlur(image, radius, edges);
}

QImage frosted(const QImage& image, int factor, int radius) {
    if (image.isNull()) return {};
    // Each side keeps at least one pixel: 1000×3 at factor 4 becomes 250×1.
    const QSize small(std::max(1, image.width() / factor), std::max(1, image.height() / factor));
    QImage out = image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Extended edges keep the border of a backdrop from fading towards transparent.
    boxBlur(out, radius, BlurEdges::extend);
    return out;
}

}  // namespace brevanto::Theme
