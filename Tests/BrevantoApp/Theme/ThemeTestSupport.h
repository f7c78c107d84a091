#pragma once
// Installs a settable appearance, accessibility options and a manual animation
// clock for one test, and restores the desktop ones afterwards.
#include <gtest/gtest.h>

#include <QColor>
#include <memory>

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

}  // namespace brevanto::Theme::test
