// The fan flow meter: what it shows for a fan (figures, fractions, notch,
// spin, slider range and spoken label, speeds it cannot show included), and,
// over the engine on the simulated Mac, how it follows a fan and how its
// manual slider writes the fan's target on the user's moves only.
#include "SimulatedMacViewSupport.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QSlider>
#include <QTest>

#include <cmath>
#include <limits>
#include <numbers>

#include "BrevantoApp/Views/Components/CCSpinningSymbol.h"
#include "BrevantoApp/Views/Components/FanFlowMeter.h"
#include "BrevantoApp/Views/Components/RevealBox.h"
#include "BrevantoApp/Views/Components/ShrinkingLabel.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using Style = FanFlowMeter::Style;
constexpr double kFourPi = 4 * std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

FanStatus fan(int id, double current, double target, double minRPM = 1200, double maxRPM = 6000) {
    return FanStatus{id, current, minRPM, maxRPM, target, true, true};
}

TEST(FanFlowMeterPresentation, WhatAFanShows) {
    const std::vector<int> two{0, 1};
    struct Case {
        const char* name;
        FanStatus fan;
        Style style;
        bool manual, windowVisible;
        QString figure;
        double current, target;
        bool notch;
        double spin;
        bool slider;
        int sliderMin, sliderMax;
        QString label;
    };
    const Case cases[] = {
        {"mid-range, target apart", fan(0, 3600, 4800), Style::regular, false, true, "3600", 0.5, 0.75, true,
         0.5 * kFourPi, false, 1200, 6000, "Left Fan, 3600 RPM, target 4800"},
        {"target within 0.05 % of the range", fan(1, 3600, 3602), Style::regular, false, true, "3600", 0.5,
         2402.0 / 4800, false, 0.5 * kFourPi, false, 1200, 6000, "Right Fan, 3600 RPM"},
        {"an empty range", fan(0, 3000, 4000, 2000, 2000), Style::regular, true, true, "3000", 0, 0, false, 0, true,
         2000, 2001, "Left Fan, 3000 RPM"},
        {"a reversed range", fan(0, 3000, 4000, 5000, 2000), Style::regular, false, true, "3000", 0, 0, false, 0,
         false, 5000, 5001, "Left Fan, 3000 RPM"},
        {"below the minimum", fan(0, 900, 1200), Style::regular, false, true, "900", 0, 0, false, 0, false, 1200,
         6000, "Left Fan, 900 RPM"},
        {"above the maximum, target beyond it", fan(0, 6500, 7000), Style::regular, false, true, "6500", 1, 1, false,
         kFourPi, false, 1200, 6000, "Left Fan, 6500 RPM"},
        {"halves round away from zero", fan(0, 850.5, 950.4, 0, 1701), Style::regular, false, true, "851", 0.5,
         950.4 / 1701, true, 0.5 * kFourPi, false, 0, 1701, "Left Fan, 851 RPM, target 950"},
        {"main window hidden: the glyph rests", fan(0, 3600, 3600), Style::regular, false, false, "3600", 0.5, 0.5,
         false, 0, false, 1200, 6000, "Left Fan, 3600 RPM"},
        {"mini spins while the window is hidden, never a slider", fan(0, 3600, 4800), Style::mini, true, false,
         "3600", 0.5, 0.75, true, 0.5 * kFourPi, false, 1200, 6000, "Left Fan, 3600 RPM, target 4800"},
        {"manual control shows the slider", fan(1, 2400, 2400), Style::regular, true, true, "2400", 0.25, 0.25,
         false, 0.25 * kFourPi, true, 1200, 6000, "Right Fan, 2400 RPM"},
        // Speeds the figure cannot show: "--", resting at the empty end.
        {"a speed that is not a number", fan(0, kNaN, 4800), Style::regular, false, true, "--", 0, 0.75, true, 0,
         false, 1200, 6000, "Left Fan, -- RPM, target 4800"},
        {"an infinite speed", fan(0, kInf, 4800), Style::regular, false, true, "--", 0, 0.75, true, 0, false, 1200,
         6000, "Left Fan, -- RPM, target 4800"},
        {"a speed beyond a 64-bit integer", fan(0, 1e19, 1200), Style::regular, false, true, "--", 0, 0, false, 0,
         false, 1200, 6000, "Left Fan, -- RPM"},
        {"a target that is not a number", fan(0, 3600, kNaN), Style::regular, false, true, "3600", 0.5, 0, false,
         0.5 * kFourPi, false, 1200, 6000, "Left Fan, 3600 RPM"},
        {"bounds that are not numbers", fan(0, 3600, 4800, kNaN, kInf), Style::regular, true, true, "3600", 0, 0,
         false, 0, true, 0, 1, "Left Fan, 3600 RPM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = FanFlowMeter::present(c.fan, two, c.style, c.manual, c.windowVisible);
        EXPECT_EQ(p.speedText, c.figure);
        EXPECT_NEAR(p.currentFraction, c.current, 1e-9);
        EXPECT_NEAR(p.targetFraction, c.target, 1e-9);
        EXPECT_EQ(p.showsTargetNotch, c.notch);
        EXPECT_NEAR(p.glyphVelocity, c.spin, 1e-9);
        EXPECT_EQ(p.showsSlider, c.slider);
        EXPECT_EQ(p.sliderMinimum, c.sliderMin);
        EXPECT_EQ(p.sliderMaximum, c.sliderMax);
        EXPECT_EQ(p.accessibilityLabel, c.label);
        EXPECT_EQ(p.showsName, c.style == Style::regular);
        EXPECT_EQ(p.showsUnit, c.style == Style::regular);
        EXPECT_EQ(p.sliderAccessibleName, p.name + " target RPM");
    }
}

TEST(FanFlowMeterPresentation, FiguresLabelsAndTheTrack) {
    // The figure and the label round alike.
    EXPECT_EQ(FanFlowMeter::speedFigure(899.7), "900");
    EXPECT_EQ(FanFlowMeter::speedFigure(850.4), "850");
    EXPECT_EQ(FanFlowMeter::speedFigure(-9.2e18), "-9200000000000000000");
    EXPECT_EQ(FanFlowMeter::speedFigure(9.3e18), "--");
    EXPECT_EQ(FanFlowMeter::accessibilityLabel("Fan", 900, 950.5, true), "Fan, 900 RPM, target 951");
    EXPECT_EQ(FanFlowMeter::accessibilityLabel("Fan", 900, 950.5, false), "Fan, 900 RPM");
    EXPECT_EQ(FanFlowMeter::accessibilityLabel("Left Fan", 812.5, 950.4, true), "Left Fan, 813 RPM, target 950");
    // Three fans are numbered; one is just "Fan".
    EXPECT_EQ(FanFlowMeter::present(fan(2, 0, 0), std::vector<int>{0, 1, 2}, Style::regular, false, true).name,
              "Fan 3");
    EXPECT_EQ(FanFlowMeter::present(fan(5, 0, 0), std::vector<int>{5}, Style::mini, false, true).name, "Fan");

    // The notch stays a point inside either end; a tiny track puts it in the middle.
    EXPECT_EQ(FanFlowTrack::notchX(132, 1.0), 131);
    EXPECT_EQ(FanFlowTrack::notchX(132, 0.0), 1);
    EXPECT_EQ(FanFlowTrack::notchX(132, 0.5), 66);
    EXPECT_EQ(FanFlowTrack::notchX(2, 0.9), 1);
    // Whole pixels: 3 points at 1×, 2 at 1× for the mini, 10/3 points at 1.5×.
    EXPECT_EQ(FanFlowMeter::trackHeight(Style::regular, 1), 3);
    EXPECT_EQ(FanFlowMeter::trackHeight(Style::mini, 2), 2);
    EXPECT_NEAR(FanFlowMeter::trackHeight(Style::regular, 1.5), 5 / 1.5, 1e-12);
}

TEST(FanFlowMeterFigure, ShrinksToFitDownToItsSmallestSizeThenElides) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(34);
    ShrinkingLabel figure(QStringLiteral("123456"), font, Theme::primary(), 0.55, Qt::AlignCenter);
    const int full = figure.sizeHint().width();
    figure.resize(full + 10, figure.sizeHint().height());
    EXPECT_EQ(figure.scale(), 1);
    EXPECT_EQ(figure.shownText(), "123456");
    figure.resize(int(full * 0.7), figure.sizeHint().height());
    EXPECT_NEAR(figure.scale(), 0.7, 0.01);
    EXPECT_EQ(figure.shownText(), "123456");
    EXPECT_LE(figure.minimumSizeHint().width(), int(full * 0.56) + 1);
    figure.resize(int(full * 0.3), figure.sizeHint().height());
    EXPECT_EQ(figure.scale(), 0.55);
    EXPECT_TRUE(figure.shownText().endsWith(QChar(0x2026)));
}

class MeterOnTheMac : public test::SimulatedMacView {
protected:
    // The meters follow the engine's fans, as the dashboard and the panel do.
    void follow(std::initializer_list<FanFlowMeter*> meters) {
        for (FanFlowMeter* meter : meters) {
            engine().fans.onChange(meter, [this, meter] {
                if (const auto found = engine().fans().find(meter->fan().id); found != engine().fans().end()) {
                    meter->setFan(found->second, fanIDs());
                }
            });
        }
    }
    QString spokenName(QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); }
};

TEST_F(MeterOnTheMac, FollowsTheFansSpeedAndTarget) {
    FanFlowMeter meter(engine(), engine().fans().at(0), fanIDs(), Style::regular);
    FanFlowMeter mini(engine(), engine().fans().at(1), fanIDs(), Style::mini);
    meter.show();
    mini.show();
    follow({&meter, &mini});
    EXPECT_EQ(meter.nameLabel()->text(), "Left Fan");
    EXPECT_EQ(mini.nameLabel(), nullptr);
    EXPECT_EQ(mini.slider(), nullptr);

    // Max cooling drives the fans to their top: the figure climbs, the notch
    // shows while the fan trails its target, and the figure, fill and label
    // always show the fan the engine holds.
    engine().selectPreset(FanPreset::max);
    bool notchSeen = false;
    double firstSpeed = engine().fans().at(0).currentRPM;
    for (int pass = 0; pass < 40; ++pass) {
        run(100ms);
        const FanStatus& f = engine().fans().at(0);
        ASSERT_EQ(meter.figure()->text(), FanFlowMeter::speedFigure(f.currentRPM));
        EXPECT_EQ(meter.presentation().currentFraction, FanFlowMeter::fraction(f.currentRPM, f.minRPM, f.maxRPM));
        EXPECT_EQ(spokenName(&meter), meter.presentation().accessibilityLabel);
        EXPECT_EQ(spokenName(&mini), mini.presentation().accessibilityLabel);
        notchSeen = notchSeen || meter.presentation().showsTargetNotch;
        if (meter.presentation().showsTargetNotch) {
            EXPECT_TRUE(spokenName(&meter).contains(", target " + FanFlowMeter::speedFigure(f.targetRPM)));
            EXPECT_TRUE(meter.track()->displayedNotchX().has_value());
        }
    }
    EXPECT_TRUE(notchSeen);
    EXPECT_GT(engine().fans().at(0).currentRPM, firstSpeed + 1000);
    // The fill reaches the fan's place once its spring has settled.
    animate(1s);
    EXPECT_NEAR(meter.track()->displayedFill(), meter.presentation().currentFraction, 1e-6);
    EXPECT_EQ(meter.glyph()->angularVelocity(), meter.presentation().glyphVelocity);
    EXPECT_GT(meter.glyph()->angularVelocity(), 0);

    // With the main window hidden the dashboard's glyph stands still; the panel's spins on.
    engine().mainWindowVisible.assign(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(meter.glyph()->angularVelocity(), 0);
    EXPECT_EQ(mini.glyph()->angularVelocity(), mini.presentation().glyphVelocity);
    EXPECT_GT(mini.glyph()->angularVelocity(), 0);
}

// On the panel's short track a move of under two points (4.5 % of the fan's
// range) shows at once without a glide; a larger one glides there, the
// notch's too, and a small step during a glide joins it.
TEST_F(MeterOnTheMac, AMoveUnderTwoPointsShowsAtOnceAndALargerOneGlides) {
    FanFlowTrack track(FanFlowMeter::miniTrackWidth, 2, true);
    track.show();
    const struct {
        const char* name;
        double current, target;
        bool glides;
    } cases[] = {
        {"the fill by a point and a half", 0.5 + 1.5 / 44, 0.5, false},
        {"the fill back by a point", 0.5 - 1.0 / 44, 0.5, false},
        {"the notch by a point", 0.5, 0.5 - 1.0 / 44, false},
        {"the fill by three points", 0.5 + 3.0 / 44, 0.5, true},
        {"the notch by five points", 0.5, 0.5 + 5.0 / 44, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        track.setFractions(0.5, 0.5, true, false);
        track.setFractions(c.current, c.target, true);
        EXPECT_EQ(track.isAnimating(), c.glides);
        if (!c.glides) {
            EXPECT_DOUBLE_EQ(track.displayedFill(), c.current);
            EXPECT_DOUBLE_EQ(*track.displayedNotchX(), FanFlowTrack::notchX(44, c.target));
        } else {
            animate(100ms);
            const double x = c.current != 0.5 ? track.displayedFill() : *track.displayedNotchX() / 44;
            const double end = c.current != 0.5 ? c.current : c.target;
            EXPECT_GT(x, 0.5 + 1e-3);
            EXPECT_LT(x, end - 1e-3);
        }
        animate(2s);
        EXPECT_DOUBLE_EQ(track.displayedFill(), c.current);
    }

    // A small step while the fill glides carries the glide on to the new end.
    track.setFractions(0.2, 0.5, true, false);
    track.setFractions(0.8, 0.5, true);
    animate(100ms);
    const double midway = track.displayedFill();
    track.setFractions(0.8 + 1.0 / 44, 0.5, true);
    EXPECT_TRUE(track.isAnimating());
    EXPECT_NEAR(track.displayedFill(), midway, 1e-9);
    animate(2s);
    EXPECT_DOUBLE_EQ(track.displayedFill(), 0.8 + 1.0 / 44);
}

TEST_F(MeterOnTheMac, TheManualSliderWritesTheTargetOnUserMovesOnly) {
    FanFlowMeter meter(engine(), engine().fans().at(0), fanIDs(), Style::regular);
    meter.show();
    follow({&meter});
    EXPECT_FALSE(meter.sliderBox()->isVisible());
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(&meter);
    EXPECT_EQ(a11y->childCount(), 0);
    EXPECT_EQ(a11y->valueInterface(), nullptr);

    // Manual control brings the slider in, from nothing to its full height.
    engine().enterManualControl();
    QCoreApplication::processEvents();
    ASSERT_TRUE(meter.sliderBox()->isRevealed());
    EXPECT_TRUE(meter.sliderBox()->isVisible());
    EXPECT_LT(meter.sliderBox()->progress(), 0.01);
    animate(200ms);
    meter.sliderBox()->tick();
    const double halfway = meter.sliderBox()->progress();
    EXPECT_GT(halfway, 0.2);
    EXPECT_LT(halfway, 1);
    animate(1s);
    meter.sliderBox()->tick();
    EXPECT_EQ(meter.sliderBox()->progress(), 1);
    QSlider* slider = meter.slider();
    const FanStatus f = engine().fans().at(0);
    EXPECT_EQ(slider->minimum(), std::lround(f.minRPM));
    EXPECT_EQ(slider->maximum(), std::lround(f.maxRPM));
    // Shown within the slider's range, kept as the engine holds it (a fan
    // idling below its minimum is held there).
    const double held = engine().manualTarget(0);
    EXPECT_EQ(slider->value(), std::clamp<long>(std::lround(held), slider->minimum(), slider->maximum()));
    EXPECT_EQ(slider->accessibleName(), "Left Fan target RPM");

    // The user's moves write the fan's target at once, step by step.
    meter.refresh();
    EXPECT_EQ(engine().manualTarget(0), held);
    test::NotificationLog heard(engine());
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(engine().manualFanTargets().at(0), slider->maximum());
    EXPECT_EQ(heard.count("manualFanTargets"), 1);
    // A drag of the handle from the right end writes on every step.
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width() - 3, slider->height() / 2));
    QTest::mouseMove(slider, QPoint(slider->width() / 2, slider->height() / 2));
    const double midway = engine().manualFanTargets().at(0);
    EXPECT_LT(midway, slider->maximum());
    EXPECT_GT(midway, slider->minimum());
    QTest::mouseMove(slider, QPoint(2, slider->height() / 2));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(2, slider->height() / 2));
    EXPECT_EQ(engine().manualFanTargets().at(0), slider->value());
    EXPECT_LT(slider->value(), midway);
    EXPECT_GE(heard.count("manualFanTargets"), 3);
    QTest::keyClick(slider, Qt::Key_PageUp);
    EXPECT_EQ(engine().manualFanTargets().at(0), slider->value());

    // Refreshes write nothing back: passes of the loop move the fans and
    // every change reaches the meter, the manual targets stay untouched.
    heard.clear();
    run(2s);
    meter.refresh();
    EXPECT_EQ(heard.count("manualFanTargets"), 0);

    // A target outside the slider's range is shown at the end and kept as
    // the engine holds it.
    engine().setFanTarget(0, 99999);
    heard.clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(slider->value(), slider->maximum());
    run(1s);
    meter.refresh();
    EXPECT_EQ(engine().manualFanTargets().at(0), 99999);
    EXPECT_EQ(heard.count("manualFanTargets"), 0);

    // For assistive technologies the meter is one element named by its
    // label, grouping the slider: its one child, reached by walking down and
    // finding its way back up, a slider of its own name that takes the focus
    // and reads the target as the fan's speed (the desktop's bridge drops a
    // value text, so the description carries it too).
    EXPECT_EQ(a11y->text(QAccessible::Name), meter.presentation().accessibilityLabel);
    EXPECT_EQ(a11y->valueInterface(), nullptr) << "the slider takes the values";
    ASSERT_EQ(a11y->childCount(), 1);
    QAccessibleInterface* node = a11y->child(0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->object(), slider);
    EXPECT_EQ(node->parent(), a11y);
    EXPECT_EQ(a11y->indexOfChild(node), 0);
    EXPECT_EQ(node->role(), QAccessible::Slider);
    EXPECT_EQ(node->text(QAccessible::Name), "Left Fan target RPM");
    EXPECT_TRUE(node->state().focusable);
    meter.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&meter));
    slider->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(node->state().focused);
    ASSERT_NE(node->valueInterface(), nullptr);
    node->valueInterface()->setCurrentValue(2500);
    EXPECT_EQ(engine().manualFanTargets().at(0), 2500);
    EXPECT_EQ(node->valueInterface()->currentValue().toInt(), 2500);
    EXPECT_EQ(node->text(QAccessible::Value), "2500 RPM");
    EXPECT_EQ(node->text(QAccessible::Description), "2500 RPM");

    // Leaving manual control takes the slider away again.
    engine().selectPreset(FanPreset::auto_);
    QCoreApplication::processEvents();
    EXPECT_FALSE(meter.sliderBox()->isRevealed());
    animate(1s);
    meter.sliderBox()->tick();
    EXPECT_FALSE(meter.sliderBox()->isVisible());
    EXPECT_EQ(a11y->childCount(), 0);
    EXPECT_EQ(a11y->role(), QAccessible::StaticText);
}

}  // namespace
}  // namespace brevanto
