#pragma once
// Installs a settable appearance, accessibility options and a manual animation
// clock for one test, and restores the desktop ones afterwards.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <map>
#include <memory>

#include "BrevantoApp/Theme/AmbientBackdrop.h"
#include "BrevantoApp/Theme/Glass.h"
#include "BrevantoApp/Theme/ImageBlur.h"
#include "BrevantoApp/Theme/Motion.h"
#include "Platform/AccessibilitySettings.h"
#include "Platform/Appearance.h"
#include "Platform/Foundation/Clock.h"

namespace brevanto::Theme::test {

class ThemeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        appearance::installAppearance(appearance_);
        accessibility::installAccessibilitySettings(accessibility_);
        setAnimationClock(clock_);
    }
    void TearDown() override {
        appearance::installAppearance(nullptr);
        accessibility::installAccessibilitySettings(nullptr);
        setAnimationClock(nullptr);
    }

    std::shared_ptr<appearance::SettableAppearance> appearance_ =
        std::make_shared<appearance::SettableAppearance>();
    std::shared_ptr<accessibility::SettableAccessibilitySettings> accessibility_ =
        std::make_shared<accessibility::SettableAccessibilitySettings>();
    std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
};

// The glass of one 600×400 card laid over the whole of `scene` with no frost
// (the worst case for contrast), so a test can try a colour on every part of
// every scene.
inline QImage glassOverWholeScene(BackdropScene scene, bool dark) {
    const QImage backdrop = renderBackdrop(scene, dark, {600, 400}, 1, 1);
    const QImage frost = frosted(backdrop);
    GlassInputs in;
    in.size = {600, 400};
    in.dark = dark;
    in.behind = &frost;
    in.behindRect = QRectF(QPointF(0, 0), QSizeF(frost.size()));
    return composeGlass(in);
}

// Components of a colour as sRGB 0…1, compared within `tolerance`.
inline ::testing::AssertionResult colorNear(const QColor& c, double r, double g, double b, double a = 1,
                                            double tolerance = 1e-3) {
    const QColor rgb = c.toRgb();
    const double got[] = {rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
    const double want[] = {r, g, b, a};
    for (int i = 0; i < 4; ++i) {
        if (std::abs(got[i] - want[i]) > tolerance) {
            return ::testing::AssertionFailure() << "got (" << got[0] << ", " << got[1] << ", " << got[2] << ", "
                                                 << got[3] << ") want (" << r << ", " << g << ", " << b << ", " << a
                                                 << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// The pen of text or a symbol drawn on a transparent ground, read from the
// pixels its strokes cover whole: the commonest colour among the pixels of
// `area` with the highest opacity. Invalid when nothing is drawn there.
inline QColor dominantInk(const QImage& image, const QRect& area) {
    const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    const QRect inside = area & straight.rect();
    int top = 0;
    std::map<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = straight.pixel(x, y);
            if (qAlpha(pixel) < top || qAlpha(pixel) == 0) continue;
            if (qAlpha(pixel) > top) {
                top = qAlpha(pixel);
                counts.clear();
            }
            ++counts[pixel];
        }
    }
    QRgb best = 0;
    int most = 0;
    for (const auto& [pixel, count] : counts) {
        if (count > most) {
            best = pixel;
            most = count;
        }
    }
    return most > 0 ? QColor::fromRgba(best) : QColor();
}

// Whether a drawn ink is `want`: each component, opacity included, within
// `tolerance` (of 255).
inline ::testing::AssertionResult inkNear(const QColor& got, const QColor& want, int tolerance = 2) {
    const auto near = [&](int a, int b) { return std::abs(a - b) <= tolerance; };
    if (got.isValid() && near(got.red(), want.red()) && near(got.green(), want.green()) &&
        near(got.blue(), want.blue()) && near(got.alpha(), want.alpha())) {
        return ::testing::AssertionSuccess();
    }
    const auto name = [](const QColor& c) { return c.isValid() ? c.name(QColor::HexArgb).toStdString() : "none"; };
    return ::testing::AssertionFailure() << "ink " << name(got) << " want " << name(want);
}

}  // namespace brevanto::Theme::test
