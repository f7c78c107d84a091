// What is shown is what is read, in process and over AT-SPI from a process of
// its own: a search on the Sensors page that finds nothing shows its title
// and hint, and a screen reader reads both there; the Settings window is a
// window (a frame) named by its title, which a screen reader hears of as
// Ctrl+, brings it up; the Power page's export button reads "Exported" while
// it shows it, told once, and a failed export's text as its description,
// told once too.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include "BrevantoApp/Views/Components/ErrorMessages.h"
#include "BrevantoApp/Views/Components/SearchField.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/MainViewSection.h"
#include "BrevantoApp/Views/Power/ExportButton.h"
#include "BrevantoApp/Views/Power/PowerAnalyticsView.h"
#include "BrevantoApp/Views/Sensors/SensorsView.h"
#include "LiveAppTest.h"
#include "Support/TestSupport.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using ReadAsShownTest = test::LiveAppTest;
using test::activate;
using test::HeardEvent;
using test::HeardEvents;
using test::press;

TEST_F(ReadAsShownTest, ASearchWithNoMatchReadsAsItShows) {
    auto* sensors = openPage<SensorsView>(MainViewSection::sensors);
    ASSERT_NE(sensors, nullptr);
    auto* search = main->findChild<SearchField*>();
    ASSERT_NE(search, nullptr);
    search->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(search, "zzqq");
    test::pumpBriefly(5);
    ASSERT_TRUE(sensors->noResultsView()->isVisible());
    const QString title = QStringLiteral("No Results for \u201Czzqq\u201D");
    const QString hint = QStringLiteral("Check the spelling or try a new search.");
    // In the window's tree, shown and named as shown.
    for (const QString& text : {title, hint}) {
        QWidget* label = test::controlNamed(*main, text);
        ASSERT_NE(label, nullptr) << text.toStdString();
        EXPECT_TRUE(label->isVisible()) << text.toStdString();
    }

    const test::AtSpiReading reading = test::readOverAtSpi({QStringLiteral("window"), main->windowTitle()});
    if (reading.exitCode == 77) GTEST_SKIP() << reading.result.value("skip").toString().toStdString();
    ASSERT_EQ(reading.exitCode, 0) << reading.output.toStdString();
    const QJsonArray nodes = test::windowNodes(reading, main->windowTitle());
    EXPECT_FALSE(test::nodeNamed(nodes, title, "label").isEmpty()) << reading.output.toStdString();
    EXPECT_FALSE(test::nodeNamed(nodes, hint, "label").isEmpty()) << reading.output.toStdString();
}

TEST_F(ReadAsShownTest, TheSettingsWindowIsAWindowNamedByItsTitleThatTellsOfItsComing) {
    ASSERT_NO_FATAL_FAILURE(activate(*main));
    // Ctrl+, brings it up: a window named by its title, which tells of its
    // activation (the bridge passes that on only for a window).
    std::vector<HeardEvent> activations;
    {
        HeardEvents heard;
        press(*main, Qt::Key_Comma, Qt::ControlModifier);
        ASSERT_NE(rig->app->settingsWindow(), nullptr);
        ASSERT_NO_FATAL_FAILURE(activate(*rig->app->settingsWindow()));
        for (const HeardEvent& e : heard.events()) {
            if (e.type == QAccessible::StateChanged && e.changedStates.active) activations.push_back(e);
        }
    }
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(rig->app->settingsWindow());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), "Settings");
    const bool told = std::any_of(activations.begin(), activations.end(), [](const HeardEvent& e) {
        return e.role == QAccessible::Window && e.what.contains("\"Settings\"");
    });
    EXPECT_TRUE(told) << HeardEvents::list(activations);

    // Over AT-SPI: a frame among the application's windows, as the main window is.
    const test::AtSpiReading reading = test::readOverAtSpi({QStringLiteral("children")});
    if (reading.exitCode == 77) GTEST_SKIP() << reading.result.value("skip").toString().toStdString();
    ASSERT_EQ(reading.exitCode, 0) << reading.output.toStdString();
    const QJsonArray children = reading.result.value("children").toArray();
    EXPECT_EQ(test::nodeNamed(children, "Settings").value("role").toString(), "frame") << reading.output.toStdString();
    EXPECT_EQ(test::nodeNamed(children, main->windowTitle()).value("role").toString(), "frame")
        << reading.output.toStdString();
}

// Goes to the file's folder, types its name and presses Save, as a user does.
void choose(QFileDialog& panel, const std::filesystem::path& file) {
    auto* name = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = panel.findChild<QDialogButtonBox*>();
    ASSERT_NE(name, nullptr);
    ASSERT_NE(buttons, nullptr);
    panel.setDirectory(QString::fromStdString(file.parent_path().string()));
    name->selectAll();
    QTest::keyClicks(name, QString::fromStdString(file.filename().string()));
    buttons->button(QDialogButtonBox::Save)->click();
}

TEST_F(ReadAsShownTest, TheExportsResultIsReadAsShownAndToldOnce) {
    auto* power = openPage<PowerAnalyticsView>(MainViewSection::power);
    ASSERT_NE(power, nullptr);
    ExportButton* button = power->exportButton();
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(node, nullptr);
    for (int second = 0; second < 10 && !button->isEnabled(); ++second) run(1s);
    ASSERT_TRUE(button->isEnabled()) << "the history has samples to export";
    EXPECT_EQ(node->text(QAccessible::Name), "Export power history as CSV");
    test::TempDir chosen;

    // Pressed from the keyboard, saved where the user chose.
    const auto exportTo = [&](const std::filesystem::path& file) {
        ASSERT_NO_FATAL_FAILURE(activate(*main));
        button->setFocus(Qt::TabFocusReason);
        press(*main, Qt::Key_Space);
        ASSERT_TRUE(test::pumpUntil([&] { return power->savePanel() != nullptr && power->savePanel()->isVisible(); }));
        choose(*power->savePanel(), file);
    };
    {
        HeardEvents heard;
        exportTo(chosen.path() / "history.csv");
        ASSERT_TRUE(test::pumpUntil([&] { return power->justExported(); }));
        test::pumpBriefly(5);
        EXPECT_EQ(heard.of(button), (std::map<QAccessible::Event, int>{{QAccessible::NameChanged, 1}}))
            << HeardEvents::list(heard.events());
    }
    EXPECT_EQ(node->text(QAccessible::Name), "Exported");
    // Over AT-SPI while it shows (the flash holds until the animation clock moves).
    const test::AtSpiReading reading = test::readOverAtSpi({QStringLiteral("window"), main->windowTitle()});
    if (reading.exitCode != 77) {
        ASSERT_EQ(reading.exitCode, 0) << reading.output.toStdString();
        EXPECT_FALSE(test::nodeNamed(test::windowNodes(reading, main->windowTitle()), "Exported", "push button").isEmpty())
            << reading.output.toStdString();
    }
    ASSERT_TRUE(power->justExported()) << "still showing while read";
    {
        // Back to the idle face after 0.6 s, quietly.
        HeardEvents heard;
        animation().advance(700ms);
        ASSERT_TRUE(test::pumpUntil([&] { return !power->justExported(); }));
        EXPECT_TRUE(heard.of(button).empty()) << HeardEvents::list(heard.events());
    }
    EXPECT_EQ(node->text(QAccessible::Name), "Export power history as CSV");

    // A save that fails: the failure's text, as the Settings window shows it,
    // is the button's description, told once.
    const std::filesystem::path locked = chosen.path() / "locked";
    std::filesystem::create_directory(locked);
    test::ReadOnlyFolder readOnly(locked);
    if (!readOnly.holds()) GTEST_SKIP() << "this file system lets the test write into a read-only folder";
    {
        HeardEvents heard;
        exportTo(locked / "history.csv");
        ASSERT_TRUE(test::pumpUntil([&] { return rig->app->engine().lastError().has_value(); }));
        test::pumpBriefly(5);
        EXPECT_EQ(heard.of(button), (std::map<QAccessible::Event, int>{{QAccessible::DescriptionChanged, 1}}))
            << HeardEvents::list(heard.events());
    }
    EXPECT_EQ(node->text(QAccessible::Description), ErrorMessages::exportFailed());
    EXPECT_EQ(node->text(QAccessible::Name), "Export power history as CSV");
}

}  // namespace
}  // namespace brevanto
