// The toolbar: the forecast chip's words and what assistive technologies hear
// (a table from the engine's trend), and Turbo as a user clicks it.
#include "MainWindowTestSupport.h"

#include <cmath>
#include <limits>
#include <optional>

#include "BrevantoApp/Engine/Tracked.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Theme/ThermalColors.h"
#include "BrevantoApp/Views/Components/SearchField.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/MainWindow/MainToolbar.h"
#include "BrevantoApp/Views/MainWindow/MainViewPresenter.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;

// From the trend through the engine's chip state to the words: the cut-offs
// are taken before rounding.
TEST(ForecastChipTest, TheChipsWordsAndValueForEachTrend) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        ThermalTrend trend;
        bool fahrenheit;
        const char* label;
        const char* value;
        bool urgent;
        const char* symbol;
    };
    const Case cases[] = {
        {ThermalTrend::steady(), false, "Steady", "Steady", false, "arrow.right"},
        {ThermalTrend::cooling(), false, "Cooling", "Cooling", false, "arrow.down.right"},
        {ThermalTrend::rising(), false, "Rising", "Rising", false, "arrow.up.right"},
        {ThermalTrend::rising(nan), false, "Rising", "Rising", false, "arrow.up.right"},
        {ThermalTrend::rising(15.0), false, "Rising", "Rising", false, "arrow.up.right"},
        {ThermalTrend::rising(14.6), false, "Rising \u00B7 ~15 min to 90\u00B0C", "Rising, about 15 minutes to 90 degrees",
         false, "arrow.up.right"},
        {ThermalTrend::rising(12.2), false, "Rising \u00B7 ~12 min to 90\u00B0C", "Rising, about 12 minutes to 90 degrees",
         false, "arrow.up.right"},
        {ThermalTrend::rising(12.2), true, "Rising \u00B7 ~12 min to 194\u00B0F",
         "Rising, about 12 minutes to 194 degrees", false, "arrow.up.right"},
        {ThermalTrend::rising(5.0), false, "Rising \u00B7 ~5 min to 90\u00B0C", "Rising, about 5 minutes to 90 degrees",
         false, "arrow.up.right"},
        {ThermalTrend::rising(4.6), false, "Rising \u00B7 ~5 min to 90\u00B0C", "Rising, about 5 minutes to 90 degrees",
         true, "arrow.up.right"},
        {ThermalTrend::rising(0.3), false, "Rising \u00B7 ~0 min to 90\u00B0C", "Rising, about 0 minutes to 90 degrees",
         true, "arrow.up.right"},
    };
    for (const Case& c : cases) {
        const ForecastChipPresentation chip =
            MainViewPresenter::forecastChip(BrevantoEngine::forecastChipState(c.trend), 90, c.fahrenheit);
        EXPECT_EQ(chip.text(), c.label);
        EXPECT_EQ(chip.accessibleValue, c.value) << c.label;
        EXPECT_EQ(chip.symbol, c.symbol) << c.label;
        const bool anyUrgent =
            std::any_of(chip.runs.begin(), chip.runs.end(), [](const auto& run) { return run.urgent; });
        EXPECT_EQ(anyUrgent, c.urgent) << c.label;
        if (c.urgent) {
            EXPECT_EQ(chip.runs.at(1).text, QString(c.label).section(' ', 2, 2).mid(1)) << "the minutes alone";
            // The threshold's heat colour, held to the toolbar's bare backdrop.
            EXPECT_EQ(chip.urgentColor, Theme::thermalTextColor(90, MainViewPresenter::kForecastDimmestLightGround,
                                                                MainViewPresenter::kForecastPalestDarkGround));
        }
    }
}

class MainToolbarTest : public test::MainWindowView {
protected:
    // The toolbar over the engine on `profile`, shown at a window's width.
    MainToolbar& showToolbar(const std::string& profile = "laptop-two-fans") {
        start(true, profile);
        toolbar_ = std::make_unique<MainToolbar>(engine());
        toolbar_->resize(800, MainToolbar::height);
        toolbar_->show();
        settle();
        return *toolbar_;
    }

    std::unique_ptr<MainToolbar> toolbar_;
};

TEST_F(MainToolbarTest, TurboEngagesAndEndsAsAToggle) {
    MainToolbar& toolbar = showToolbar();
    TurboToolbarButton* turbo = toolbar.turboButton();
    ASSERT_TRUE(turbo->isVisible());
    QAccessibleInterface* button = a11y(turbo);
    EXPECT_EQ(button->text(QAccessible::Name), "Turbo");
    EXPECT_EQ(button->text(QAccessible::Value), "Off");
    EXPECT_TRUE(button->state().checkable);
    EXPECT_FALSE(button->state().checked);
    EXPECT_EQ(turbo->state().symbol, "flame");

    engine().selectPreset(FanPreset::quiet);
    QTest::mouseClick(turbo, Qt::LeftButton);
    settle();
    EXPECT_TRUE(engine().isTurboEngaged());
    EXPECT_EQ(button->text(QAccessible::Value), "On");
    EXPECT_TRUE(button->state().checked);
    EXPECT_EQ(turbo->state().symbol, "flame.fill");
    QTest::mouseClick(turbo, Qt::LeftButton);
    settle();
    EXPECT_FALSE(engine().isTurboEngaged());
    EXPECT_EQ(engine().activePreset(), FanPreset::quiet) << "what turbo replaced is back";

    // Turbo from a cooldown shows as on; a click ends it.
    engine().startCooldown(60);
    settle();
    EXPECT_EQ(button->text(QAccessible::Value), "On");
    QTest::mouseClick(turbo, Qt::LeftButton);
    settle();
    EXPECT_FALSE(engine().isTurboEngaged());
}

// Disabled, the face fades but the glyph and title keep the faint symbol
// colour at full strength, so they still stand out 3:1.
TEST_F(MainToolbarTest, ADisabledTurboFadesItsFaceButNotItsInk) {
    MainToolbar& toolbar = showToolbar();
    TurboToolbarButton* turbo = toolbar.turboButton();
    turbo->setEnabled(false);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        appearance_->setDark(dark);
        const QColor ink = SystemColor::tertiaryGlyph().resolve(dark);
        EXPECT_EQ(turbo->inkColor(), ink);
        // The title's fully covered pixels: the ink over the faded face.
        const QImage image = turbo->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const int titleLeft = TurboToolbarButton::horizontalPadding + TurboToolbarButton::glyphSize + 6;
        int strongest = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = titleLeft; x < image.width() - TurboToolbarButton::horizontalPadding; ++x) {
                strongest = std::max(strongest, qAlpha(image.pixel(x, y)));
            }
        }
        EXPECT_GE(strongest, ink.alpha() - 2);
    }
}

// Engaged, the white glyph and title read 4.5:1 on the orange face, light and dark.
TEST_F(MainToolbarTest, AnEngagedTurbosTitleReadsOnItsFace) {
    MainToolbar& toolbar = showToolbar();
    TurboToolbarButton* turbo = toolbar.turboButton();
    engine().engageTurbo();
    settle();
    animate(std::chrono::seconds(1));
    turbo->tick();
    ASSERT_EQ(turbo->engagement(), 1.0);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        appearance_->setDark(dark);
        EXPECT_EQ(turbo->inkColor(), QColor(Qt::white));
        // The face beside the title, where nothing is drawn over it.
        const QColor face = turbo->grab().toImage().pixelColor(turbo->width() - 4, TurboToolbarButton::height / 2);
        const double ratio = Theme::contrastRatio(Theme::relativeLuminance(face.redF(), face.greenF(), face.blueF()), 1.0);
        EXPECT_GE(ratio, 4.5) << face.name().toStdString();
    }
}

// An alert rule's auto-boost engages turbo in the middle of a dust cycle: the
// button stays enabled and ends it there, and engages it again, while the
// cycle keeps pulsing the fans.
TEST_F(MainToolbarTest, DuringADustCycleTurboStaysAToggleThatEndsAnAutoBoost) {
    MainToolbar& toolbar = showToolbar();
    TurboToolbarButton* turbo = toolbar.turboButton();
    QAccessibleInterface* button = a11y(turbo);

    engine().selectPreset(FanPreset::quiet);
    engine().startDustCycle();
    run(2s);
    ASSERT_TRUE(engine().isDustCycleRunning());
    EXPECT_TRUE(turbo->isEnabled());
    EXPECT_FALSE(button->state().disabled);

    // The CPU passes a rule's threshold: its auto-boost engages turbo.
    engine().setAlertRule(SensorCategory::cpu, true, 20.0, true);
    run(2s);
    ASSERT_TRUE(engine().isDustCycleRunning());
    ASSERT_TRUE(engine().isTurboEngaged());
    ASSERT_TRUE(engine().turboEngagedByAutoBoost());
    EXPECT_EQ(button->text(QAccessible::Value), "On");
    EXPECT_TRUE(turbo->isEnabled());

    QTest::mouseClick(turbo, Qt::LeftButton);
    settle();
    EXPECT_FALSE(engine().isTurboEngaged());
    EXPECT_TRUE(engine().autoBoostHolders().empty());
    EXPECT_EQ(button->text(QAccessible::Value), "Off");
    EXPECT_TRUE(engine().isDustCycleRunning()) << "the cycle goes on";
    run(2s);
    EXPECT_FALSE(engine().isTurboEngaged()) << "the rule, still hot, does not boost again";

    QTest::mouseClick(turbo, Qt::LeftButton);
    settle();
    EXPECT_TRUE(engine().isTurboEngaged());
    EXPECT_EQ(button->text(QAccessible::Value), "On");
    EXPECT_TRUE(engine().isDustCycleRunning());
}

TEST_F(MainToolbarTest, WithoutFansThereIsNoTurboButTheChipStays) {
    MainToolbar& toolbar = showToolbar("laptop-fanless");
    EXPECT_FALSE(toolbar.turboButton()->isVisible());
    ASSERT_TRUE(toolbar.forecastChip()->isVisible());
    QAccessibleInterface* chip = a11y(toolbar.forecastChip());
    EXPECT_EQ(chip->text(QAccessible::Name), "Thermal forecast");
    EXPECT_EQ(chip->text(QAccessible::Value), "Steady");
    // The desktop's bridge drops a value text: the description carries it.
    EXPECT_EQ(chip->text(QAccessible::Description), "Steady");
    EXPECT_EQ(chip->childCount(), 0);
}

// On the Sensors page at the main window's narrowest (820 points wide), the
// search field keeps one width whatever the forecast chip beside it says, and
// shows its prompt whole: its text band draws as in a wider field.
TEST_F(MainToolbarTest, TheSearchFieldKeepsOneWidthAndItsPromptWhole) {
    start();
    selection->select(MainViewSection::sensors);
    open(pagesOfThisBuild(), {820, 620});
    MainToolbar* toolbar = view->toolbar();
    SearchField* field = toolbar->searchField();
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->placeholderText(), "Search all sensors");
    struct Case {
        ThermalTrend trend;
        bool fahrenheit;
    };
    std::optional<int> width;
    for (const Case& c : {Case{ThermalTrend::steady(), false}, Case{ThermalTrend::rising(14.6), true},
                          Case{ThermalTrend::cooling(), false}, Case{ThermalTrend::rising(4.6), false}}) {
        engine().useFahrenheit.assign(c.fahrenheit);
        TrackedTestAccess::assign(engine().forecastChip, BrevantoEngine::forecastChipState(c.trend));
        settle();
        animate(1s);
        toolbar->forecastChip()->tick();
        settle();
        SCOPED_TRACE(toolbar->forecastChip()->presentation().text().toStdString());
        if (!width) width = field->width();
        EXPECT_EQ(field->width(), *width);
        EXPECT_EQ(field->geometry().right(), toolbar->width() - 16 - 1) << "at the trailing end";
        EXPECT_LE(toolbar->forecastChip()->geometry().right(), toolbar->turboButton()->geometry().left());

        // The prompt's band, clear of the face's rounded ends and the clear button.
        const auto band = [&](QWidget& f) {
            QImage image(f.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            f.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image.copy(QRect(field->textMargins().left(), 4, field->width() - 40, SearchField::height - 8));
        };
        SearchField wider(field->placeholderText());
        wider.setFixedWidth(field->width() + 200);
        EXPECT_TRUE(band(*field) == band(wider)) << "the prompt whole, no ellipsis";
    }
}

}  // namespace
}  // namespace brevanto
