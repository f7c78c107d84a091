// What a screen reader is told as the views change, heard in process while
// Qt's bridge to it runs (ctest -L tray): a slider moved by a key announces
// its value and, since the bridge drops a value text, its description; a
// status line or countdown announces its new name; the forecast and a
// hand-drawn button with a value announce their description. Each once per
// change, and nothing when the text shown stays the same.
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
#include "BrevantoApp/Views/Components/AccessibleButton.h"
#include "BrevantoApp/Views/Components/CCSliderTrack.h"
#include "BrevantoApp/Views/Components/CrossFadeLabel.h"
#include "BrevantoApp/Views/Components/ShrinkingLabel.h"
#include "BrevantoApp/Views/Components/ThemedSlider.h"
#include "BrevantoApp/Views/MainWindow/MainToolbar.h"
#include "BrevantoApp/Views/Settings/FormSlider.h"
#include "BrevantoApp/Views/Settings/HelperStatusBadge.h"
#include "BrevantoApp/Views/Wizard/SymbolLabel.h"
#include "ScreenReaderTestSupport.h"

namespace brevanto {
namespace {

// Every accessibility event of the application while it lives, by object
// and kind (the bridge hears none of them meanwhile).
class HeardEvents {
public:
    HeardEvents() {
        current() = this;
        previous_ = QAccessible::installUpdateHandler(&HeardEvents::record);
    }
    ~HeardEvents() {
        QAccessible::installUpdateHandler(previous_);
        current() = nullptr;
    }
    HeardEvents(const HeardEvents&) = delete;
    HeardEvents& operator=(const HeardEvents&) = delete;

    std::map<QAccessible::Event, int> of(const QObject* object) const {
        std::map<QAccessible::Event, int> counts;
        for (const auto& [source, type] : events_) {
            if (source == object && std::ranges::find(kinds(), type) != kinds().end()) ++counts[type];
        }
        return counts;
    }
    void clear() { events_.clear(); }

    // The kinds that carry a change of what is read.
    static const std::vector<QAccessible::Event>& kinds() {
        static const std::vector<QAccessible::Event> list{QAccessible::NameChanged, QAccessible::DescriptionChanged,
                                                          QAccessible::ValueChanged};
        return list;
    }

private:
    static HeardEvents*& current() {
        static HeardEvents* heard = nullptr;
        return heard;
    }
    static void record(QAccessibleEvent* event) {
        if (current() != nullptr) current()->events_.emplace_back(event->object(), event->type());
    }

    QAccessible::UpdateHandler previous_ = nullptr;
    std::vector<std::pair<const QObject*, QAccessible::Event>> events_;
};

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

const std::map<QAccessible::Event, int> valueAndDescription{{QAccessible::ValueChanged, 1},
                                                            {QAccessible::DescriptionChanged, 1}};
const std::map<QAccessible::Event, int> nameChange{{QAccessible::NameChanged, 1}};

TEST(ScreenReaderAnnouncementsTest, EachChangeOfWhatIsShownIsToldOnceAndNoneOtherwise) {
    if (!test::screenReaderBridgeRuns()) {
        GTEST_SKIP() << "needs Qt's bridge to a screen reader running (ctest -L tray under xvfb-run and dbus-run-session)";
    }
    const Case cases[] = {
        {"the control-centre slider, a key", [] { return std::make_unique<CCSliderTrack>("fan.fill"); },
         [](QWidget& w) {
             auto& slider = static_cast<CCSliderTrack&>(w);
             slider.editValue(0.55);
         },
         valueAndDescription},
        {"a fan's slider, a key",
         [] {
             auto slider = std::make_unique<ThemedSlider>(Qt::Horizontal);
             slider->setRange(1200, 6000);
             return slider;
         },
         [](QWidget& w) { static_cast<ThemedSlider&>(w).setValue(2400); }, valueAndDescription},
        {"the Settings form's slider, a new readout",
         [] { return std::make_unique<FormSlider>(0.1, 1.0); },
         [](QWidget& w) { static_cast<FormSlider&>(w).setAccessibleValueText(QStringLiteral("55%")); },
         valueAndDescription},
        {"the forecast",
         [] { return std::make_unique<ForecastChipView>(); },
         [](QWidget& w) {
             ForecastChipPresentation rising;
             rising.symbol = "arrow.up.right";
             rising.runs = {{QStringLiteral("Rising"), false, false}};
             rising.accessibleValue = QStringLiteral("Rising, about 12 minutes to 90 degrees");
             static_cast<ForecastChipView&>(w).setPresentation(rising, false);
         },
         valueAndDescription},
        {"a hand-drawn button's value",
         [] { return std::make_unique<ValueButton>(); },
         [](QWidget& w) { static_cast<ValueButton&>(w).setAccessibleValue(QStringLiteral("72 degrees Celsius")); },
         valueAndDescription},
        {"the driving status",
         [] {
             return std::make_unique<CrossFadeLabel>(QStringLiteral("Balanced curve"), QFont(), Theme::primary(),
                                                     Theme::smooth);
         },
         [](QWidget& w) { static_cast<CrossFadeLabel&>(w).setText(QStringLiteral("Quiet curve"), false); }, nameChange},
        {"the dust countdown",
         [] { return std::make_unique<ShrinkingLabel>(QStringLiteral("Dust cycle \u00B7 25s"), QFont(), Theme::primary()); },
         [](QWidget& w) { static_cast<ShrinkingLabel&>(w).setText(QStringLiteral("Dust cycle \u00B7 24s")); }, nameChange},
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
