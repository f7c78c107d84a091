#pragma once
// Reading a focus ring off a control's pictures: the control drawn on an
// opaque ground without and with the ring, and how strongly the pixels the
// ring covers change (a ring a user sees changes them 3:1 or more, the WCAG
// contrast between the focused and the unfocused picture). And the input the
// ring follows: a key pressed in the window, a click.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <utility>

#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Views/Components/FocusRing.h"

namespace brevanto::test {

// Whether `control` wears its focus ring.
inline bool ringShows(const QWidget* control) {
    const FocusRing* ring = FocusRing::of(control);
    return ring != nullptr && ring->shows();
}

// A key pressed in `widget`'s window that no control takes (as a user's key on
// the way to another): the keyboard is then in use there.
inline void pressAKeyIn(QWidget& widget) { QTest::keyClick(widget.window(), Qt::Key_F13); }

// WCAG contrast of two opaque pixels.
inline double pixelContrast(QRgb a, QRgb b) {
    const auto luminance = [](QRgb p) {
        return Theme::relativeLuminance(qRed(p) / 255.0, qGreen(p) / 255.0, qBlue(p) / 255.0);
    };
    return Theme::contrastRatio(luminance(a), luminance(b));
}

// The glass the ring is held to in each appearance: the dimmest light glass,
// the palest dark glass.
inline QColor ringGround(bool dark) {
    return (dark ? Theme::kPalestDarkGlass : Theme::kDimmestLightGlass).color();
}

// `widget` and its children drawn over `ground`.
inline QImage renderOn(QWidget& widget, const QColor& ground) {
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(ground);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The strongest change between the two pictures inside `area`.
inline double strongestChange(const QImage& plain, const QImage& ringed, const QRect& area) {
    double strongest = 1;
    const QRect inside = area & plain.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            strongest = std::max(strongest, pixelContrast(plain.pixel(x, y), ringed.pixel(x, y)));
        }
    }
    return strongest;
}

// The weakest of the strongest changes in each column from `left` to `right`
// within the rows `band`: a solid line across them keeps it at its contrast,
// a dotted or faint one lets it fall.
inline double weakestColumn(const QImage& plain, const QImage& ringed, int left, int right, std::pair<int, int> band) {
    double weakest = 100;
    for (int x = left; x <= right; ++x) {
        const QRect column(QPoint(x, band.first), QPoint(x, band.second));
        weakest = std::min(weakest, strongestChange(plain, ringed, column));
    }
    return weakest;
}

}  // namespace brevanto::test
