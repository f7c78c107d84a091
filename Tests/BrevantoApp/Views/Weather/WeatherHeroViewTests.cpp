// The weather card over the engine on the simulated Mac: it shows the
// engine's weather in the chosen unit, speaks it as one element, switches and
// stores its page by a click, and its radar flows only while on screen, the
// main window visible and Reduce Motion off. The glyph's breathing likewise.
#include "BrevantoApp/Views/Components/SimulatedMacViewSupport.h"

#include <QAccessible>
#include <QPainter>
#include <QTest>

#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/SystemColors.h"
#include "BrevantoApp/Views/Weather/ConditionGlyph.h"
#include "BrevantoApp/Views/Components/CrossFadeLabel.h"
#include "BrevantoApp/Views/Components/ShrinkingLabel.h"
#include "BrevantoApp/Views/Weather/HourlyStrip.h"
#include "BrevantoApp/Views/Weather/WeatherFigure.h"
#include "BrevantoApp/Views/Weather/WeatherForecastPage.h"
#include "BrevantoApp/Views/Weather/WeatherHeroView.h"
#include "BrevantoApp/Views/Weather/WeatherPageToggle.h"
#include "BrevantoApp/Views/Weather/WeatherRadarPage.h"
#include "BrevantoApp/Engine/ThermalAlmanac.h"
#include "BrevantoShared/TemperatureFormat.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using P = WeatherHeroPresenter;

QString accessibleText(QWidget* widget, QAccessible::Text which = QAccessible::Name) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(which) : QString();
}

class WeatherCardOnTheMac : public test::SimulatedMacView {
protected:
    void SetUp() override {
        SimulatedMacView::SetUp();
        ASSERT_TRUE(test::pumpUntil([&] {
            run(1s);
            return engine().weatherSnapshot().temperature > 0;
        }));
    }
    // The card's own refresh, then its page cross-fade to the end.
    void settle(WeatherHeroView& card) {
        QCoreApplication::processEvents();
        animate(1s);
        card.tick();
    }

    std::shared_ptr<InMemoryUserDefaults> viewSettings = std::make_shared<InMemoryUserDefaults>();
};

TEST_F(WeatherCardOnTheMac, ShowsTheEngineWeatherInTheChosenUnitAndSpeaksIt) {
    WeatherHeroView card(engine(), viewSettings);
    card.resize(640, card.sizeHint().height());
    card.show();
    EXPECT_EQ(card.height(), 204);
    WeatherForecastPage* page = card.forecastPage();
    ASSERT_TRUE(page->isVisible());
    EXPECT_FALSE(card.radarPage()->isVisible());

    const WeatherSnapshot weather = engine().weatherSnapshot();
    EXPECT_EQ(page->figure()->figure(), QString::fromStdString(TemperatureFormat::value(weather.temperature, false, true)));
    EXPECT_EQ(page->figure()->unit(), "\u00B0C");
    EXPECT_EQ(page->forecastLine()->text(), QString::fromStdString(weather.forecastLine));
    EXPECT_EQ(page->strip()->columns().size(), weather.hourly.size());
    EXPECT_EQ(page->contentOpacity(), 1.0);
    EXPECT_EQ(accessibleText(page), P::accessibilityLabel(weather, false));
    EXPECT_TRUE(accessibleText(page).startsWith("Weather: "));
    EXPECT_TRUE(accessibleText(page, QAccessible::Description).contains(P::stripAccessibilityLabel(weather.hourly, false)));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(page)->childCount(), 0);

    // Fahrenheit: the figure, its unit, the strip and the spoken labels follow.
    engine().useFahrenheit.assign(true);
    settle(card);
    const WeatherSnapshot now = engine().weatherSnapshot();
    EXPECT_EQ(page->figure()->unit(), "\u00B0F");
    // Converted from the unrounded temperatures, then rounded once.
    ASSERT_TRUE(now.unroundedTemperature.has_value());
    EXPECT_EQ(page->figure()->figure(),
              QString::fromStdString(TemperatureFormat::value(*now.unroundedTemperature, true, true)));
    ASSERT_FALSE(now.hourly.empty());
    for (std::size_t i = 0; i < now.hourly.size(); ++i) {
        const WeatherSnapshot::HourlyEntry& hour = now.hourly[i];
        EXPECT_EQ(page->strip()->columns()[i].temperature,
                  P::stripTemperature(hour.unroundedTemperature.value_or(hour.temperature), true));
    }
    EXPECT_TRUE(accessibleText(page).contains("degrees Fahrenheit"));
    EXPECT_TRUE(accessibleText(page, QAccessible::Description).contains("\u00B0F"));
}

// With Fahrenheit on the card speaks one unit: the lines that quote a
// temperature (heat front, storm, the outlook) are written in °F too, on
// screen and for assistive technologies. The conditions the simulated Mac
// cannot reach in a test's few seconds are given to the engine as it would
// write them; in Celsius the engine's own lines show unchanged.
TEST_F(WeatherCardOnTheMac, WithFahrenheitOnEveryTemperatureItShowsOrSpeaksIsInFahrenheit) {
    // The engine's snapshot at `celsius`, rising towards `projected`.
    const auto weather = [](WeatherCondition condition, double celsius, double projected,
                            std::optional<WeatherSnapshot::Outlook> outlook = std::nullopt) {
        WeatherSnapshot s;
        s.condition = condition;
        s.temperature = celsius;
        s.trendPerMinute = 2;
        s.projected30Min = projected;
        s.forecastLine = WeatherCopy::forecastLine(condition, celsius, 2, projected);
        s.forecastFigure = WeatherCopy::forecastFigure(condition, celsius, 2, projected);
        if (outlook) s.outlookLine = ThermalAlmanac::outlookLine(outlook->hour, outlook->typicalPeak);
        s.outlook = outlook;
        s.hourly = {{-1, "1p", 70, false}, {0, "now", celsius, false}, {1, "3p", projected, true}};
        return s;
    };
    struct Case {
        const char* name;
        WeatherSnapshot snapshot;
        QString figure, line;
        std::optional<QString> outlook;
        QString spoken, spokenStrip;
    };
    const Case cases[] = {
        {"heat front", weather(WeatherCondition::heatFront, 83.4, 95), "182.1",
         "Heat front: likely 203\u00B0F within 30 min", std::nullopt,
         "Weather: Heat Front. 182 degrees Fahrenheit. Heat front: likely 203\u00B0F within 30 min",
         "158\u00B0F at 1p, 182\u00B0F now, forecast 203\u00B0F at 3p"},
        {"storm", weather(WeatherCondition::storm, 90, 92), "194.0", "Storm: fans answering, 194\u00B0F holding",
         std::nullopt, "Weather: Storm. 194 degrees Fahrenheit. Storm: fans answering, 194\u00B0F holding",
         "158\u00B0F at 1p, 194\u00B0F now, forecast 198\u00B0F at 3p"},
        {"cooldown", weather(WeatherCondition::cooldown, 60, 55), "140.0", "Cooling: clearing shortly", std::nullopt,
         "Weather: Cooldown. 140 degrees Fahrenheit. Cooling: clearing shortly",
         "158\u00B0F at 1p, 140\u00B0F now, forecast 131\u00B0F at 3p"},
        {"outlook", weather(WeatherCondition::clear, 50, 50, WeatherSnapshot::Outlook{16, 78.8}), "122.0",
         "Clear \u00B7 steady", "Builds usually arrive around 4p, typical peak 174\u00B0F",
         "Weather: Clear. 122 degrees Fahrenheit. Clear \u00B7 steady",
         "158\u00B0F at 1p, 122\u00B0F now, forecast 122\u00B0F at 3p"},
    };
    WeatherHeroView card(engine(), viewSettings);
    card.resize(640, card.sizeHint().height());
    card.show();
    WeatherForecastPage* page = card.forecastPage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine().useFahrenheit.assign(true);
        TrackedTestAccess::assign(engine().weatherSnapshot, c.snapshot);
        settle(card);
        EXPECT_EQ(page->figure()->figure(), c.figure);
        EXPECT_EQ(page->figure()->unit(), "\u00B0F");
        EXPECT_EQ(page->forecastLine()->text(), c.line);
        EXPECT_EQ(page->outlookLine()->isVisible(), c.outlook.has_value());
        if (c.outlook) {
            EXPECT_EQ(page->outlookLine()->text(), *c.outlook);
        }
        const QString spoken = accessibleText(page);
        const QString description = accessibleText(page, QAccessible::Description);
        EXPECT_EQ(spoken, c.spoken);
        EXPECT_EQ(description, c.outlook ? *c.outlook + ". " + c.spokenStrip : c.spokenStrip);
        // Whatever is written with a degree sign names Fahrenheit.
        const QStringList written{page->forecastLine()->text(), page->outlookLine()->text(), spoken, description};
        for (const QString& text : written) {
            for (qsizetype at = text.indexOf(u'\u00B0'); at >= 0; at = text.indexOf(u'\u00B0', at + 1)) {
                EXPECT_EQ(text.mid(at + 1, 1), "F") << text.toStdString();
            }
        }

        // In Celsius: the engine's own lines.
        engine().useFahrenheit.assign(false);
        settle(card);
        EXPECT_EQ(page->forecastLine()->text(), QString::fromStdString(c.snapshot.forecastLine));
        if (c.outlook) {
            EXPECT_EQ(page->outlookLine()->text(), QString::fromStdString(*c.snapshot.outlookLine));
        }
    }
}

TEST_F(WeatherCardOnTheMac, TheToggleSwitchesAndStoresThePage) {
    viewSettings->setString(P::pageKey, "Radar");  // not "radar": the forecast
    WeatherHeroView card(engine(), viewSettings);
    card.resize(640, 204);
    card.show();
    EXPECT_EQ(card.page(), WeatherPage::forecast);
    EXPECT_EQ(accessibleText(card.pageToggle()), "Show airflow radar");
    EXPECT_EQ(card.pageToggle()->text(), "Radar");

    QTest::mouseClick(card.pageToggle(), Qt::LeftButton);
    EXPECT_EQ(viewSettings->string(P::pageKey), "radar");
    EXPECT_EQ(card.page(), WeatherPage::radar);
    EXPECT_TRUE(card.isSwitchingPages());  // both pages show while they cross-fade
    EXPECT_TRUE(card.forecastPage()->isVisible());
    settle(card);
    EXPECT_FALSE(card.isSwitchingPages());
    EXPECT_FALSE(card.forecastPage()->isVisible());
    EXPECT_TRUE(card.radarPage()->isVisible());
    EXPECT_EQ(accessibleText(card.pageToggle()), "Show weather forecast");
    EXPECT_EQ(card.pageToggle()->text(), "Forecast");
    EXPECT_EQ(accessibleText(card.radarPage()), P::radarAccessibilityLabel(true, engine().menuBarFanFraction()));

    // A card made later opens on the stored page.
    WeatherHeroView later(engine(), viewSettings);
    EXPECT_EQ(later.page(), WeatherPage::radar);
    QTest::mouseClick(card.pageToggle(), Qt::LeftButton);
    EXPECT_EQ(viewSettings->string(P::pageKey), "forecast");
}

// On the radar the "Forecast" toggle sits in room the drawing leaves it: its
// rectangle (where it lightens under the pointer) meets no line at the width
// of its glow and no rail, in a wide and a narrow card, either way round;
// the drawing still reaches down to the page's bottom inset.
TEST_F(WeatherCardOnTheMac, TheRadarLeavesTheToggleClearOfEveryLineAndRail) {
    viewSettings->setString(P::pageKey, "radar");
    for (const int width : {640, 420}) {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            SCOPED_TRACE(std::to_string(width) + (direction == Qt::RightToLeft ? " right to left" : ""));
            WeatherHeroView card(engine(), viewSettings);
            card.setLayoutDirection(direction);
            card.resize(width, 204);
            card.show();
            settle(card);
            WeatherRadarPage* radar = card.radarPage();
            ASSERT_TRUE(radar->isVisible());
            ASSERT_EQ(card.pageToggle()->text(), "Forecast");
            const QRectF toggle =
                QRectF(card.pageToggle()->geometry()).translated(-QPointF(radar->mapTo(&card, QPoint(0, 0))));
            const QPainterPath drawn = radar->drawnArea();
            ASSERT_FALSE(drawn.isEmpty());
            // The lines run across the whole width, under the toggle.
            EXPECT_LE(drawn.boundingRect().left(), toggle.left());
            EXPECT_GE(drawn.boundingRect().right(), toggle.right());
            EXPECT_FALSE(drawn.intersects(toggle));
            EXPECT_NEAR(drawn.boundingRect().bottom(), WeatherRadarPage::pageHeight - WeatherRadarPage::railInset, 0.5);
        }
    }
}

TEST_F(WeatherCardOnTheMac, TheRadarFlowsOnlyOnScreenWithTheWindowVisibleAndMotionAllowed) {
    engine().setConstantRPM(4200);
    run(6s);
    const int tier = P::flowTier(engine().menuBarFanFraction());
    ASSERT_GE(tier, 1);
    viewSettings->setString(P::pageKey, "radar");
    WeatherHeroView card(engine(), viewSettings);
    card.resize(640, 204);
    WeatherRadarPage* radar = card.radarPage();
    EXPECT_FALSE(radar->isFlowing());  // not on screen yet

    card.show();
    ASSERT_TRUE(radar->isFlowing());
    EXPECT_TRUE(radar->isTicking());
    EXPECT_NEAR(*radar->flowPeriod(), *P::flowPeriod(tier), 1e-12);
    EXPECT_EQ(radar->dashPhase(), 0);
    const double period = *radar->flowPeriod();
    animate(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(period / 2)));
    EXPECT_NEAR(radar->dashPhase(), -13, 1e-6);

    // Hidden: still at phase 0, no frames; shown again: from phase 0.
    card.hide();
    EXPECT_FALSE(radar->isFlowing());
    EXPECT_EQ(radar->dashPhase(), 0);
    radar->tick();
    EXPECT_FALSE(radar->isTicking());
    card.show();
    EXPECT_TRUE(radar->isFlowing());
    EXPECT_EQ(radar->dashPhase(), 0);

    // The main window hidden stops the flow; shown again restarts it.
    engine().mainWindowVisible.assign(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(radar->isFlowing());
    engine().mainWindowVisible.assign(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(radar->isFlowing());

    // Reduce Motion stops a running flow at phase 0 ...
    animate(300ms);
    accessibility_->setReduceMotion(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(radar->isFlowing());
    EXPECT_EQ(radar->dashPhase(), 0);
    radar->tick();
    EXPECT_FALSE(radar->isTicking());
    // ... and the page opened under it stays still.
    card.hide();
    card.show();
    EXPECT_FALSE(radar->isFlowing());
    accessibility_->setReduceMotion(false);
    QCoreApplication::processEvents();
    EXPECT_TRUE(radar->isFlowing());

    // Fans back to automatic control and slowing to rest: the lines stand still.
    engine().selectProfile(FanProfile::appleAuto());
    ASSERT_TRUE(test::pumpUntil([&] {
        run(1s);
        return P::flowTier(engine().menuBarFanFraction()) == 0;
    }));
    EXPECT_FALSE(radar->isFlowing());
}

// The glyph block on its own: breathing is a state the simulated Mac's
// weather reaches only under a scripted heat wave.
// The strip moves only for what can be seen: a dot's colour a step or two off
// (a temperature wavering within its shown degree) starts no transition, a
// new figure or a clearly new colour does.
TEST_F(WeatherCardOnTheMac, TheHourlyStripMovesOnlyForVisibleChanges) {
    HourlyStrip strip;
    strip.show();
    using Column = WeatherHeroPresenter::HourColumn;
    const HourlyStrip::Columns start{{1, "Now", "36\u00B0", QColor(200, 120, 40), false},
                                     {2, "14:00", "37\u00B0", QColor(205, 110, 40), true}};
    const auto with = [&](int index, QColor dot, QString temperature) {
        HourlyStrip::Columns columns = start;
        Column& column = columns[std::size_t(index)];
        column.dot = dot;
        if (!temperature.isEmpty()) column.temperature = temperature;
        return columns;
    };
    const struct {
        const char* name;
        HourlyStrip::Columns columns;
        bool moves;
    } cases[] = {
        {"a dot two steps redder", with(0, QColor(202, 119, 40), {}), false},
        {"a dot three steps bluer", with(1, QColor(205, 110, 43), {}), true},
        {"a new figure", with(0, QColor(200, 120, 40), "37\u00B0"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        strip.setColumns(start, false);
        strip.setColumns(c.columns);
        EXPECT_EQ(strip.isAnimating(), c.moves);
        EXPECT_EQ(strip.columns() == c.columns, c.moves);
        animate(2s);
    }
}

// The glow, a 92-point disc blurred by 26, fades out whole: it still shows
// past the glyph block's sides, has faded to nothing at its widget's edges,
// and nothing around it on the card cuts it off.
TEST_F(WeatherCardOnTheMac, TheGlowIsDrawnWholeAndFadesOutBeforeAnyEdge) {
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        appearance_->setDark(dark);
        ConditionGlyph glyph;
        glyph.setState({"sun.max.fill", 95, true, 0.28, false}, false);
        glyph.show();
        ASSERT_GE(glyph.width(), 2 * ConditionGlyph::glowReach);
        QImage image(glyph.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        glyph.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QPoint centre(image.width() / 2, image.height() / 2);
        const auto alphaAt = [&](int dx) { return qAlpha(image.pixel(centre.x() + dx, centre.y())); };
        // Past the block's half-width (58) the glow goes on, fading towards its reach.
        EXPECT_GT(alphaAt(ConditionGlyph::blockWidth / 2 + 2), 2);
        EXPECT_GT(alphaAt(-(ConditionGlyph::blockWidth / 2 + 2)), 2);
        EXPECT_GT(alphaAt(50), alphaAt(62));
        EXPECT_GT(alphaAt(62), alphaAt(68));
        // Nothing left at the outer rows and columns.
        const int right = image.width() - 1, bottom = image.height() - 1;
        int edge = 0;
        for (int x = 0; x <= right; ++x) edge = std::max({edge, qAlpha(image.pixel(x, 0)), qAlpha(image.pixel(x, bottom))});
        for (int y = 0; y <= bottom; ++y) edge = std::max({edge, qAlpha(image.pixel(0, y)), qAlpha(image.pixel(right, y))});
        EXPECT_LE(edge, 1);
    }

    // On the card, the glyph lies wholly inside each of its ancestors, and its
    // block in the card's content inset.
    WeatherHeroView card(engine(), viewSettings);
    for (const int width : {640, 420}) {
        SCOPED_TRACE(width);
        card.resize(width, card.sizeHint().height());
        card.show();
        QCoreApplication::processEvents();
        ConditionGlyph* glyph = card.forecastPage()->glyph();
        for (QWidget* w = glyph; w != &card; w = w->parentWidget()) {
            const QRect inParent(glyph->mapTo(w->parentWidget(), QPoint()), glyph->size());
            EXPECT_TRUE(w->parentWidget()->rect().contains(inParent)) << w->parentWidget()->metaObject()->className();
        }
        const QRect block = QRect(glyph->mapTo(&card, QPoint()), glyph->size())
                                .adjusted(ConditionGlyph::glowOverhang, 0, -ConditionGlyph::glowOverhang, 0);
        EXPECT_EQ(block.width(), ConditionGlyph::blockWidth);
        EXPECT_EQ(block.right() + 1, card.width() - WeatherHeroView::inset);
        EXPECT_EQ(block.top(), WeatherHeroView::inset);
        // The text column still starts at the inset.
        EXPECT_EQ(card.forecastPage()->figure()->mapTo(&card, QPoint()).x(), WeatherHeroView::inset);
    }
}

// A forecast entry is fainter than a past hour but still reads: its label and
// figure are drawn in the tertiary colour at full strength (only its dot
// fades), a past hour's figure in the secondary colour.
TEST_F(WeatherCardOnTheMac, TheHourlyStripsForecastEntriesReadAtFullStrength) {
    HourlyStrip strip;
    const HourlyStrip::Columns columns{{1, "Now", "36\u00B0", QColor(200, 120, 40), false},
                                       {2, "14:00", "37\u00B0", QColor(205, 110, 40), true}};
    strip.setColumns(columns, false);
    strip.resize(strip.sizeHint());
    strip.show();
    const double label = QFontMetricsF(Theme::captionSmall()).height();
    const double figureTop = label + 2 * HourlyStrip::rowSpacing + HourlyStrip::dotDiameter;
    const auto rects = strip.columnRects(columns);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        appearance_->setDark(dark);
        const QImage image = strip.grab().toImage();
        const auto part = [&](std::size_t column, double top, double bottom) {
            const QRectF& r = rects[column];
            return Theme::test::dominantInk(image, QRectF(r.left(), top, r.width(), bottom - top).toAlignedRect());
        };
        const QColor tertiary = SystemColor::tertiary().resolve(dark);
        EXPECT_TRUE(Theme::test::inkNear(part(1, 0, label), tertiary));
        EXPECT_TRUE(Theme::test::inkNear(part(1, figureTop, strip.height()), tertiary));
        EXPECT_TRUE(Theme::test::inkNear(part(0, 0, label), tertiary));
        EXPECT_TRUE(Theme::test::inkNear(part(0, figureTop, strip.height()), SystemColor::secondary().resolve(dark)));
    }
}

TEST_F(WeatherCardOnTheMac, TheGlyphBreathesOnlyWhenAskedAndShown) {
    ConditionGlyph glyph;
    glyph.setState({"cloud.bolt.fill", 80, true, 0.2, true}, false);
    EXPECT_FALSE(glyph.isBreathing());  // hidden
    glyph.show();
    EXPECT_TRUE(glyph.isBreathing());
    EXPECT_TRUE(glyph.isTicking());
    EXPECT_DOUBLE_EQ(glyph.scale(), ConditionGlyph::restScale);
    animate(2600ms);
    EXPECT_NEAR(glyph.scale(), ConditionGlyph::swellScale, 1e-9);
    animate(4000ms);
    EXPECT_NEAR(glyph.scale(), ConditionGlyph::restScale, 1e-9);

    // A breath repaints only the symbol's area: everything outside it (the
    // glow) is the same at rest and at the largest swell.
    const auto drawn = [&](Duration at) {
        animate(at);
        return glyph.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const auto outside = [&](QImage image) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(glyph.breathingArea(), Qt::transparent);
        painter.end();
        return image;
    };
    const QImage rest = drawn(0ms);
    const QImage swollen = drawn(2600ms);
    EXPECT_NEAR(glyph.scale(), ConditionGlyph::swellScale, 1e-9);
    EXPECT_NE(rest, swollen);
    EXPECT_EQ(outside(rest), outside(swollen));

    glyph.hide();
    EXPECT_FALSE(glyph.isBreathing());
    glyph.tick();
    EXPECT_FALSE(glyph.isTicking());
    glyph.show();
    glyph.setState({"cloud.bolt.fill", 80, true, 0.2, false});
    EXPECT_FALSE(glyph.isBreathing());
    EXPECT_EQ(glyph.scale(), 1.0);
}

}  // namespace
}  // namespace brevanto
