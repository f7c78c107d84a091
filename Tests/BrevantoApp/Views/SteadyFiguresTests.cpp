// Figures that change while the user watches keep their place: each one lays
// its digits out at one advance, so a new value with as many digits leaves its
// box, and whatever stands beside it (a fan glyph, a unit, the next word),
// where they were. Every widget is fed its values the way the application
// feeds it, over the engine on the simulated Mac.
#include "BrevantoApp/Views/Components/SimulatedMacViewSupport.h"

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <vector>

#include "BrevantoApp/Engine/Tracked.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/CCSliderTrack.h"
#include "BrevantoApp/Views/Components/CCSpinningSymbol.h"
#include "BrevantoApp/Views/Components/DeviceSensorRow.h"
#include "BrevantoApp/Views/Components/FanFlowMeter.h"
#include "BrevantoApp/Views/Components/NumericReadoutLabel.h"
#include "BrevantoApp/Views/Components/ShrinkingLabel.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/MainWindow/MainToolbar.h"
#include "BrevantoApp/Views/MainWindow/MainViewPresenter.h"
#include "BrevantoApp/Views/Modes/ModeEditorSheet.h"
#include "BrevantoApp/Views/Modes/ModeRow.h"
#include "BrevantoApp/Views/Modes/ModeRowPresenter.h"
#include "BrevantoApp/Views/Panel/PanelHeroSection.h"
#include "BrevantoApp/Views/Power/PowerAnalyticsView.h"
#include "BrevantoApp/Views/Sensors/SensorRow.h"
#include "BrevantoApp/Views/Sensors/SensorsView.h"
#include "BrevantoShared/TemperatureFormat.h"
#include "Platform/Foundation/UserDefaults.h"

namespace brevanto {
namespace {

// engine() in the loop at the foot of the test comes from this fixture's base.
class SteadyFigures : public test::SimulatedMacView {};

// Where a widget's parts stand (left edges and widths) after it shows one value.
using Layout = std::vector<double>;
using Show = std::function<Layout(double value)>;

// Shows `widget` at its preferred size and lets its layout settle.
template <class W>
W* shown(std::shared_ptr<QWidget>& holder, W* widget) {
    // The holder owns the widget, and resetting it deletes the previous case's widget first.
    holder.reset(widget);
    // The widget is sized once, here, for its first value, so a later value that needs more room
    // shows up as moved or resized parts.
    widget->resize(widget->sizeHint());
    widget->show();
    // Pending show and layout events run now, so geometry() reads the laid-out positions rather
    // than the defaults.
    QCoreApplication::processEvents();
    return widget;
}

double left(const QWidget* w) { return w->geometry().x(); }
double width(const QWidget* w) { return w->geometry().width(); }
// geometry() can stay put while the text grows, but the size hint follows the text, so labels with
// no fixed box are measured by hint.
double hintWidth(const QWidget* w) { return w->sizeHint().width(); }

// The first themed child whose text matches exactly, or nullptr when none does.
ThemedLabel* labelWithText(const QWidget* parent, const QString& text) {
    for (auto* label : parent->findChildren<ThemedLabel*>()) {
        if (label->text() == text) return label;
    }
    return nullptr;
}

// Only the rpm varies between calls, so any change in layout can come only from the figure.
FanStatus fanAt(double rpm) { return FanStatus{0, rpm, 1200, 6000, rpm, true, true}; }

TEST_F(SteadyFigures, ANewValueWithAsManyDigitsMovesNothing) {
    std::shared_ptr<QWidget> holder;
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    // The mode is captured by reference in two cases; it lives for the whole test, so it outlives
    // every Show built from it.
    const CustomMode mode(Uuid::random(), "Render", "cube.fill", ModeSpeed::fixed(0.7),
                          ModeSensor::source(ControlSource::hottest));

    // make builds and shows the widget once and returns a Show that feeds it one value and
    // measures it.
    struct Case {
        const char* name;
        std::vector<double> values;
        std::function<Show(BrevantoEngine&)> make;
    };
    // Within a case every value has as many digits as the others (1999, 2111 and 1888; 61.5, 48.0
    // and 71.1), so only glyph widths differ between them.
    const std::vector<Case> cases = {
        {"the Dashboard's fan meter: glyph, figure and unit", {1999, 2111, 1888},
         [&](BrevantoEngine& engine) -> Show {
             // The meter starts at the first value, so its first size fits that value.
             auto* meter = shown(holder, new FanFlowMeter(engine, fanAt(1999), {0}, FanFlowMeter::Style::regular));
             ThemedLabel* unit = labelWithText(meter, QStringLiteral("RPM"));
             EXPECT_NE(unit, nullptr);
             return [=](double rpm) {
                 meter->setFan(fanAt(rpm), {0});
                 QCoreApplication::processEvents();
                 // The figure is the bare number, such as "2111", so the measurement is of those
                 // digits alone.
                 EXPECT_EQ(meter->figure()->text(), QString::number(rpm));
                 return Layout{left(meter->glyph()), left(meter->figure()), width(meter->figure()), left(unit)};
             };
         }},
        {"the panel's fan meter: glyph and figure", {1999, 2111, 1888},
         [&](BrevantoEngine& engine) -> Show {
             // The mini style has no unit label, so only the glyph and the figure are measured.
             auto* meter = shown(holder, new FanFlowMeter(engine, fanAt(1999), {0}, FanFlowMeter::Style::mini));
             return [=](double rpm) {
                 meter->setFan(fanAt(rpm), {0});
                 QCoreApplication::processEvents();
                 return Layout{left(meter->glyph()), left(meter->figure()), width(meter->figure())};
             };
         }},
        {"the panel's hero figure and its unit", {61.5, 48.0, 71.1},
         [&](BrevantoEngine& engine) -> Show {
             auto* hero = shown(holder, new PanelHeroSection(engine));
             // The engine is captured by reference: under [=] a reference parameter would copy the
             // engine itself, and refresh() would then not see the values written.
             return [=, &engine](double celsius) {
                 // TrackedTestAccess writes the tracked values directly, and refresh() then pulls
                 // them into the hero.
                 TrackedTestAccess::assign(engine.displayedTemperature, celsius);
                 TrackedTestAccess::assign(engine.heroDisplayTemperature, celsius);
                 hero->refresh();
                 PanelTemperatureButton* figure = hero->temperatureButton();
                 // One decimal is always kept, so 48.0 shows as "48.0" and keeps the three digits
                 // of 61.5.
                 EXPECT_EQ(figure->number(), QString::number(celsius, 'f', 1));
                 return Layout{figure->unitLeft(), hintWidth(figure)};
             };
         }},
        {"an expanded device sensor's min/max line", {41.2, 58.7, 71.1},
         [&](BrevantoEngine& engine) -> Show {
             const DeviceSensorReading reading{"cpu.avg", "CPU", "cpu", 50.0};
             auto* row = shown(holder, new DeviceSensorRow(engine, reading, true, [] {}));
             return [=](double celsius) {
                 // The test writes the labels itself, with the text the row would use, so only the
                 // labels' response to their text is measured.
                 const QString text = QString::fromStdString(TemperatureFormat::display(celsius, false, true));
                 row->minLabel()->setText(QStringLiteral("min ") + text);
                 row->maxLabel()->setText(QStringLiteral("max ") + text);
                 return Layout{hintWidth(row->minLabel()), hintWidth(row->maxLabel())};
             };
         }},
        {"a Sensors row's value", {41.2, 58.7, 71.1},
         [&](BrevantoEngine&) -> Show {
             auto* row = shown(holder, new SensorRow);
             return [=](double celsius) {
                 const SMCSensor sensor{"TC0P", "TC0P", "CPU Proximity", SensorCategory::cpu, celsius,
                                        SensorClass::temperature, "\u00B0C"};
                 row->setSensor(sensor.key, SensorRow::present(sensor, false, false, true));
                 // The shown name's length is part of the layout, so a wider value that shortened
                 // the name would fail.
                 return Layout{hintWidth(row), double(row->shownName().size())};
             };
         }},
        {"a mode row's temperature", {41, 58, 71},
         [&](BrevantoEngine&) -> Show {
             auto* row = shown(holder, new ModeRow);
             return [=, &mode](double celsius) {
                 ModeRowPresenter::Input in{mode};
                 // The callback ignores the sensor it is asked about and always answers with this
                 // case's value.
                 in.temperature = [celsius](const ModeSensor&) { return std::optional<double>(celsius); };
                 row->apply(ModeRowPresenter::present(in));
                 EXPECT_EQ(row->temperatureLabel()->text(),
                           QString::fromStdString(TemperatureFormat::display(celsius, false, true)));
                 return Layout{hintWidth(row->temperatureLabel())};
             };
         }},
        {"the mode editor's percent", {0.45, 0.78, 0.11},
         [&](BrevantoEngine& engine) -> Show {
             auto* sheet = shown(holder, new ModeEditorSheet(engine, mode, [](const CustomMode&) {}));
             return [=](double share) {
                 sheet->speedSlider()->editValue(share);
                 QWidget* percent = sheet->percentReadout();
                 // qRound turns 0.45, 0.78 and 0.11 into "45%", "78%" and "11%".
                 EXPECT_EQ(percent->accessibleName(), QString::number(qRound(share * 100)) + u'%');
                 // The advance of the text in the readout's own font is measured, so it is equal
                 // only when the digits share one width.
                 return Layout{Theme::textAdvance(percent->accessibleName(), percent->font())};
             };
         }},
        {"the forecast chip's minutes", {12, 11, 14},
         [&](BrevantoEngine&) -> Show {
             auto* chip = shown(holder, new ForecastChipView);
             return [=](double minutes) {
                 const ForecastChipState state{"arrow.up.right", "Rising", int(minutes), false};
                 // With minutes 12 and threshold 90 the chip reads "Rising · ~12 min to 90°C".
                 chip->setPresentation(MainViewPresenter::forecastChip(state, 90, false), false);
                 EXPECT_EQ(chip->presentation().text(),
                           QStringLiteral("Rising \u00B7 ~%1 min to 90\u00B0C").arg(minutes));
                 return Layout{hintWidth(chip)};
             };
         }},
        {"the Sensors page's group count", {12, 47, 11},
         [&](BrevantoEngine&) -> Show {
             auto* header = shown(holder, new SensorGroupHeader);
             return [=](double count) {
                 header->setGroup(QStringLiteral("Temperature"), std::size_t(count));
                 return Layout{hintWidth(header->countLabel())};
             };
         }},
        {"the Sensors page's count", {12, 47, 11},
         [&](BrevantoEngine& engine) -> Show {
             auto* page = shown(holder, new SensorsView(engine, defaults));
             return [=](double count) {
                 // The count text is built as the page builds it and set by hand, so only the
                 // label's hint is measured.
                 const QString text = SensorsView::countText(false, false, std::size_t(count), false, {}, 0);
                 page->countLabel()->setText(text);
                 return Layout{hintWidth(page->countLabel())};
             };
         }},
        {"the Battery Power figure", {12.3, 45.6, 11.1},
         [&](BrevantoEngine& engine) -> Show {
             auto* page = shown(holder, new PowerAnalyticsView(engine));
             return [=, &engine](double watts) {
                 TrackedTestAccess::assign(engine.displayPowerWatts, watts);
                 page->refresh();
                 NumericReadoutLabel* figure = page->systemWattsLabel();
                 // For 12.3 the label reads "12.3 W".
                 EXPECT_EQ(figure->text(), QString::number(watts, 'f', 1) + QStringLiteral(" W"));
                 return Layout{left(figure), Theme::textAdvance(figure->text(), figure->font())};
             };
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds its widget on the fixture's engine, through the simulated Mac.
        const Show show = c.make(engine());
        const Layout first = show(c.values.front());
        // The first value is shown again as well, so re-showing an unchanged value must also move
        // nothing.
        for (const double value : c.values) EXPECT_EQ(show(value), first) << "at " << value;
        // The widget is deleted here, so the Show's raw pointers are dead after this point and the
        // Show is not called again.
        holder.reset();
    }
}

}  // namespace
}  // namespace brevanto
