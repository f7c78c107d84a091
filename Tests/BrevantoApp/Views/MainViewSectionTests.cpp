// The main window's sections and the stored "selectedSection": what each
// stored text resolves to, what each holder reads with nothing stored, what a
// cleared selection stores, and that a write anywhere is heard at once.
#include "BrevantoApp/Views/MainViewSection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brevanto {
namespace {

// Matching is exact and case-sensitive: only the lowercase stored IDs and the exact titles
// resolve, and any other text falls back to the dashboard. "SENSORS", " sensors", "sens" and the
// empty string each show this.
TEST(MainViewSectionTest, ResolvesStoredIdsAndTitlesExactlyElseTheDashboard) {
    struct Case {
        std::string stored;
        MainViewSection expected;
    };
    const std::vector<Case> cases{
        {"dashboard", MainViewSection::dashboard}, {"sensors", MainViewSection::sensors},
        {"power", MainViewSection::power},         {"modes", MainViewSection::modes},
        {"settings", MainViewSection::settings},   {"Sensors", MainViewSection::sensors},
        {"Settings", MainViewSection::settings},   {"Dashboard", MainViewSection::dashboard},
        {"SENSORS", MainViewSection::dashboard},   {" sensors", MainViewSection::dashboard},
        {"sens", MainViewSection::dashboard},      {"", MainViewSection::dashboard},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MainViewSection::resolved(c.stored), c.expected) << '"' << c.stored << '"';
    }
    // Each section is joined as rawValue/storedID/symbol, so one comparison checks the order of
    // allCases and all three names of every section.
    std::vector<std::string> order;
    for (const MainViewSection section : MainViewSection::allCases()) {
        order.push_back(std::string(section.rawValue()) + "/" + std::string(section.storedID()) + "/" +
                        std::string(section.symbol()));
    }
    EXPECT_EQ(order, (std::vector<std::string>{
                         "Dashboard/dashboard/gauge.with.dots.needle.67percent",
                         "Sensors/sensors/list.bullet.rectangle.fill", "Power/power/bolt.fill",
                         "Modes/modes/square.grid.2x2.fill", "Settings/settings/gearshape.fill"}));
}

TEST(MainViewSectionTest, TheStoredSectionDefaultsClearsToTheDashboardAndIsHeardAtOnce) {
    auto defaults = std::make_shared<InMemoryUserDefaults>();
    // The second argument is what raw() reads while nothing is stored. Both holders share one
    // store, but each keeps its own fallback spelling, and both resolve to the dashboard.
    SelectedSection application(defaults, "dashboard");
    SelectedSection mainView(defaults, "Dashboard");
    EXPECT_EQ(application.raw(), "dashboard");
    EXPECT_EQ(mainView.raw(), "Dashboard");
    EXPECT_EQ(application.section(), MainViewSection::dashboard);
    EXPECT_EQ(mainView.section(), MainViewSection::dashboard);

    // The listener is on mainView, while every write goes through application. The count shows
    // that a write through one holder reaches the other holder on the same store at once, without
    // running the event loop.
    int heard = 0;
    QObject::connect(&mainView, &SelectedSection::changed, [&] { ++heard; });
    application.select(MainViewSection::power);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(mainView.section(), MainViewSection::power);
    EXPECT_EQ(defaults->string(SelectedSection::key), "power");

    // Clearing writes "dashboard" into the store rather than leaving the key empty, and mainView
    // hears it too, so heard becomes 2.
    application.select(std::nullopt);
    EXPECT_EQ(defaults->string(SelectedSection::key), "dashboard");
    EXPECT_EQ(mainView.section(), MainViewSection::dashboard);
    EXPECT_EQ(heard, 2);

    // A value of another kind reads as no value.
    defaults->setInteger(SelectedSection::key, 3);
    // raw() falls back to this holder's own "Dashboard", not to the "dashboard" written last.
    EXPECT_EQ(mainView.raw(), "Dashboard");
}

}  // namespace
}  // namespace brevanto
