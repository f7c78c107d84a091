// What a screen reader is told as the views change, heard in process while
// Qt's bridge to it runs (ctest -L tray): a slider the user moves tells its
// new value by one value change; a new status of the setup or the helper
// tells its new name once; a reading that changes by itself (the forecast,
// the hero's temperature, a countdown) and the driving status, which follows
// the engine, tell nothing, read only when asked. Nothing either when the text shown stays the
// same, from a widget that does not show, or from a label hidden from
// assistive technologies (which has no made-up name to keep it quiet).
#include <QAccessible>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Views/Components/AccessibilityHidden.h"
#include "BrevantoApp/Views/Components/AccessibleButton.h"
#include "BrevantoApp/Views/Components/CCSliderTrack.h"
#include "BrevantoApp/Views/Components/CrossFadeLabel.h"
#include "BrevantoApp/Views/Components/ShrinkingLabel.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/ThemedSlider.h"
#include "BrevantoApp/Views/MainWindow/MainToolbar.h"
#include "BrevantoApp/Views/Settings/FormSlider.h"
#include "BrevantoApp/Views/Settings/HelperStatusBadge.h"
#include "BrevantoApp/Views/Wizard/SymbolLabel.h"
#include "HeardEvents.h"
#include "ScreenReaderTestSupport.h"

namespace brevanto {
namespace {

using test::HeardEvents;

// A hand-drawn button as the panel's hero is one.
class ValueButton final : public AccessibleButton {
protected:
    void paintEvent(QPaintEvent*) override {}
};

struct Case {
    const char* what;
    std::function<std::unique_ptr<QWidget>()> make;
    // Changes what the widget shows; a second call shows the same again.
    std::function<void(QWidget&)> change;
    std::map<QAccessible::Event, int> told;
};

const std::map<QAccessible::Event, int> valueChange{{QAccessible::ValueChanged, 1}};
const std::map<QAccessible::Event, int> nameChange{{QAccessible::NameChanged, 1}};
const std::map<QAccessible::Event, int> nothing{};

TEST(ScreenReaderAnnouncementsTest, AChangeTheUserMakesOrMustKnowIsToldOnceAndAReadingNever) {
    if (!test::screenReaderBridgeRuns()) {
        GTEST_SKIP() << "needs Qt's bridge to a screen reader running (ctest -L tray under xvfb-run and dbus-run-session)";
    }
    const Case cases[] = {
        {"the control-centre slider, a key", [] { return std::make_unique<CCSliderTrack>("fan.fill"); },
         [](QWidget& w) { static_cast<CCSliderTrack&>(w).editValue(0.55); }, valueChange},
        {"the control-centre slider, placed from the engine",
         [] { return std::make_unique<CCSliderTrack>("fan.fill"); },
         [](QWidget& w) { static_cast<CCSliderTrack&>(w).setValue(0.55); }, nothing},
        {"a fan's slider, a key",
         [] {
             auto slider = std::make_unique<ThemedSlider>(Qt::Horizontal);
             slider->setRange(1200, 6000);
             return slider;
         },
         [](QWidget& w) { static_cast<ThemedSlider&>(w).setValue(2400); }, valueChange},
        {"the Settings form's slider, a key",
         [] { return std::make_unique<FormSlider>(0.1, 1.0); },
         [](QWidget& w) { static_cast<FormSlider&>(w).editValue(0.55); }, valueChange},
        {"the Settings form's slider, a new readout",
         [] { return std::make_unique<FormSlider>(0.1, 1.0); },
         [](QWidget& w) { static_cast<FormSlider&>(w).setAccessibleValueText(QStringLiteral("55%")); }, nothing},
        {"the forecast",
         [] { return std::make_unique<ForecastChipView>(); },
         [](QWidget& w) {
             ForecastChipPresentation rising;
             rising.symbol = "arrow.up.right";
             rising.runs = {{QStringLiteral("Rising"), false, false}};
             rising.accessibleValue = QStringLiteral("Rising, about 12 minutes to 90 degrees");
             static_cast<ForecastChipView&>(w).setPresentation(rising, false);
         },
         nothing},
        {"a hand-drawn button's value",
         [] { return std::make_unique<ValueButton>(); },
         [](QWidget& w) { static_cast<ValueButton&>(w).setAccessibleValue(QStringLiteral("72 degrees Celsius")); },
         nothing},
        {"the driving status",
         [] {
             return std::make_unique<CrossFadeLabel>(QStringLiteral("Balanced curve"), QFont(), Theme::primary(),
                                                     Theme::smooth);
         },
         [](QWidget& w) { static_cast<CrossFadeLabel&>(w).setText(QStringLiteral("Quiet curve"), false); }, nothing},
        {"the dust countdown",
         [] { return std::make_unique<ShrinkingLabel>(QStringLiteral("Dust cycle \u00B7 25s"), QFont(), Theme::primary()); },
         [](QWidget& w) { static_cast<ShrinkingLabel&>(w).setText(QStringLiteral("Dust cycle \u00B7 24s")); }, nothing},
        {"a label hidden from assistive technologies (a row's reading), a new text",
         [] {
             auto label = std::make_unique<ThemedLabel>(QStringLiteral("48.5\u00B0C"), QFont(), Theme::primary());
             hideFromAccessibility(label.get());
             return label;
         },
         [](QWidget& w) { static_cast<ThemedLabel&>(w).setText(QStringLiteral("49.0\u00B0C")); }, nothing},
        {"the setup's status line",
         [] { return std::make_unique<SymbolLabel>(); },
         [](QWidget& w) {
             static_cast<SymbolLabel&>(w).setContent("checkmark.circle.fill", QStringLiteral("Connected"),
                                                     Theme::primary());
         },
         nameChange},
        {"the helper's status",
         [] { return std::make_unique<HelperStatusBadge>(); },
         [](QWidget& w) {
             static_cast<HelperStatusBadge&>(w).apply(QStringLiteral("Connected"), "checkmark.seal.fill",
                                                      Theme::primary(), Theme::primary());
         },
         nameChange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QWidget> widget = c.make();
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        // Its interface exists, as it does once a screen reader has met it.
        ASSERT_NE(QAccessible::queryAccessibleInterface(widget.get()), nullptr);
        HeardEvents heard;
        c.change(*widget);
        EXPECT_EQ(heard.of(widget.get()), c.told);
        heard.clear();
        c.change(*widget);
        EXPECT_TRUE(heard.of(widget.get()).empty()) << "the same text again tells nothing";
    }
}

}  // namespace
}  // namespace brevanto
