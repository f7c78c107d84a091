// The Power page over the engine on the simulated Mac: its tiles and graph
// follow the engine, it holds powerPanelVisible exactly while shown, and its
// export goes through the save panel (never blocking the event loop) to the
// chosen file, replacing one there only after asking, atomically, and saying
// why when it cannot.
#include "BrevantoApp/Views/Components/SimulatedMacViewSupport.h"

#include "Support/TestSupport.h"

#include <QAccessible>
#include <QImage>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "BrevantoApp/Views/Components/CCActionButton.h"
#include "BrevantoApp/Views/Components/MiniGraph.h"
#include "BrevantoApp/Views/Components/NumericReadoutLabel.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/Components/CCModuleCard.h"
#include "BrevantoApp/Views/Power/ExportButton.h"
#include "BrevantoApp/Views/Components/CCSpinningSymbol.h"
#include "BrevantoApp/Views/Power/PowerAnalyticsView.h"
#include "BrevantoApp/Views/Power/PowerTile.h"

namespace brevanto {
namespace {

using namespace std::chrono_literals;
using P = PowerAnalyticsPresenter;
namespace fs = std::filesystem;

const std::string kHeader = "timestamp,maxTempC,fanRPM,systemWatts,fanWatts";

QString accessibleName(QWidget* widget) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}

std::string firstLine(const fs::path& file) {
    const std::string text = test::readText(file);
    return text.substr(0, text.find('\n'));
}

class PowerPageOnTheMac : public test::SimulatedMacView {
protected:
    // Clicks Export and waits for the save panel.
    QFileDialog* openSavePanel(PowerAnalyticsView& page) {
        QTest::mouseClick(page.exportButton(), Qt::LeftButton);
        if (!test::pumpUntil([&] { return page.savePanel() != nullptr && page.savePanel()->isVisible(); })) {
            return nullptr;
        }
        return page.savePanel();
    }
    // Goes to the file's folder, types its name and presses Save, as a user
    // does (Return could go to the name completion's list instead).
    static void choose(QFileDialog* panel, const fs::path& file) {
        auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = panel->findChild<QDialogButtonBox*>();
        ASSERT_NE(name, nullptr);
        ASSERT_NE(buttons, nullptr);
        panel->setDirectory(QString::fromStdString(file.parent_path().string()));
        name->selectAll();
        QTest::keyClicks(name, QString::fromStdString(file.filename().string()));
        ASSERT_EQ(panel->selectedFiles(), QStringList{QString::fromStdString(file.string())});
        buttons->button(QDialogButtonBox::Save)->click();
    }

    test::TempDir chosen;
};

TEST_F(PowerPageOnTheMac, FollowsTheEngineAndSpeaksEachTile) {
    PowerAnalyticsView page(engine());
    page.resize(560, page.sizeHint().height());
    page.show();
    run(3s);
    QCoreApplication::processEvents();

    const auto expected = P::present(engine().fans(), engine().powerTelemetry(), engine().displayPowerWatts(),
                                     engine().telemetry().systemWatts().samples(),
                                     engine().telemetry().systemWatts().totalAppended(),
                                     engine().telemetry().history().empty());
    EXPECT_EQ(page.presentation(), expected);
    EXPECT_EQ(page.fanDrawTile()->shownValue(), expected.fanDraw.value);
    EXPECT_TRUE(expected.fanDraw.value.endsWith(" mW"));
    EXPECT_EQ(accessibleName(page.fanDrawTile()), "Fan Draw, " + expected.fanDraw.value);
    EXPECT_EQ(accessibleName(page.runtimeTile()), expected.runtime.accessibilityLabel);
    EXPECT_EQ(page.systemWattsLabel()->text(), expected.systemWattsText);
    EXPECT_EQ(accessibleName(page.systemWattsLabel()), expected.systemWattsText);
    EXPECT_EQ(page.captionLabel()->text(), expected.caption);
    // The graph follows every recording, not only changes of the readout.
    EXPECT_GE(page.historyGraph()->samples().size(), 2u);
    const std::int64_t recorded = engine().telemetry().systemWatts().totalAppended();
    run(2s);
    QCoreApplication::processEvents();
    EXPECT_GT(engine().telemetry().systemWatts().totalAppended(), recorded);
    EXPECT_EQ(page.presentation().sampleClock, engine().telemetry().systemWatts().totalAppended());
    EXPECT_EQ(page.historyGraph()->samples(), engine().telemetry().systemWatts().samples());
    EXPECT_TRUE(page.exportButton()->isEnabled());
    EXPECT_EQ(accessibleName(page.exportButton()), "Export power history as CSV");
    EXPECT_EQ(page.exportButton()->toolTip(), "Export the recent power history as CSV");
}

// The export button's face lines up with the card's content: its leading
// edge with the graph's, one row's spacing below it, left to right and right
// to left; the room its shadow is drawn in lies outside that line.
TEST_F(PowerPageOnTheMac, TheExportButtonsFaceLinesUpWithTheCardsContent) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        PowerAnalyticsView page(engine());
        page.setLayoutDirection(direction);
        page.resize(560, page.sizeHint().height());
        page.show();
        QCoreApplication::processEvents();
        ExportButton* button = page.exportButton();
        const QRectF face = button->capsuleRect().translated(button->mapTo(&page, QPoint()));
        const QRect graph(page.historyGraph()->mapTo(&page, QPoint()), page.historyGraph()->size());
        if (direction == Qt::LeftToRight) {
            EXPECT_EQ(face.left(), graph.left());
        } else {
            EXPECT_EQ(face.right(), graph.right() + 1);
        }
        EXPECT_EQ(face.top(), graph.bottom() + 1 + CCModuleCard::rowSpacing);
        EXPECT_EQ(face.size(), QSizeF(button->sizeHint() - 2 * QSize(ExportButton::shadowRoom, ExportButton::shadowRoom)));
    }
}

// The export button takes clicks on its capsule only, not in the room around
// it that its shadow is drawn in.
TEST_F(PowerPageOnTheMac, TheExportButtonTakesClicksOnItsCapsuleOnly) {
    ExportButton button;
    button.resize(button.sizeHint());
    button.show();
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    const int room = ExportButton::shadowRoom;
    const int w = button.width(), h = button.height();
    const struct {
        const char* name;
        QPoint at;
        bool clicks;
    } cases[] = {
        {"the middle", {w / 2, h / 2}, true},
        {"just inside the leading end", {room + 2, h / 2}, true},
        {"just inside the top edge", {w / 2, room + 1}, true},
        {"the shadow above", {w / 2, room / 2}, false},
        {"the shadow below", {w / 2, h - room / 2}, false},
        {"the shadow beside", {room / 2, h / 2}, false},
        {"outside the rounded corner", {room + 1, room + 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        QTest::mouseClick(&button, Qt::LeftButton, {}, c.at);
        EXPECT_EQ(clicks, c.clicks ? 1 : 0);
    }
}

TEST_F(PowerPageOnTheMac, HoldsPowerPanelVisibleExactlyWhileShown) {
    EXPECT_FALSE(engine().powerPanelVisible());
    {
        QWidget window;
        auto* page = new PowerAnalyticsView(engine(), &window);
        EXPECT_FALSE(engine().powerPanelVisible());  // made, not shown
        window.show();
        EXPECT_TRUE(engine().powerPanelVisible());
        page->hide();  // another page of the stack
        EXPECT_FALSE(engine().powerPanelVisible());
        page->show();
        EXPECT_TRUE(engine().powerPanelVisible());
        window.hide();  // the window hidden or minimised
        EXPECT_FALSE(engine().powerPanelVisible());
        window.show();
        EXPECT_TRUE(engine().powerPanelVisible());
    }
    EXPECT_FALSE(engine().powerPanelVisible());  // destroyed while shown
}

TEST_F(PowerPageOnTheMac, ExportSavesTheHistoryWhereChosenAndFlashes) {
    PowerAnalyticsView page(engine());
    page.show();
    run(2s);
    QCoreApplication::processEvents();
    QFileDialog* panel = openSavePanel(page);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), "Export Power History");
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(panel->selectedFiles().front().contains("Brevanto-History-"));
    // The event loop runs on while the panel is open: the engine's loop too.
    const std::int64_t recorded = engine().telemetryRecordCount();
    run(2s);
    EXPECT_GT(engine().telemetryRecordCount(), recorded);

    const fs::path destination = chosen.path() / "power history.csv";
    choose(panel, destination);
    ASSERT_TRUE(test::pumpUntil([&] { return page.justExported(); }));
    EXPECT_EQ(firstLine(destination), kHeader);
    EXPECT_GT(test::readText(destination).size(), kHeader.size() + 1);
    EXPECT_EQ(page.exportButton()->shownText(), "Exported");
    EXPECT_FALSE(engine().lastError().has_value());

    // The flash ends 0.6 s after the last save.
    animate(500ms);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page.justExported());
    animate(150ms);
    ASSERT_TRUE(test::pumpUntil([&] { return !page.justExported(); }));
    EXPECT_EQ(page.exportButton()->shownText(), "Export CSV");

    // Cancelling the panel does nothing.
    panel = openSavePanel(page);
    ASSERT_NE(panel, nullptr);
    panel->reject();
    QCoreApplication::processEvents();
    EXPECT_FALSE(page.justExported());
}

TEST_F(PowerPageOnTheMac, AnExistingFileIsReplacedOnlyWhenConfirmed) {
    PowerAnalyticsView page(engine());
    page.show();
    run(2s);
    const fs::path destination = chosen.path() / "history.csv";
    test::writeText(destination, "the user's own file\n");

    QFileDialog* panel = openSavePanel(page);
    ASSERT_NE(panel, nullptr);
    choose(panel, destination);
    ASSERT_TRUE(test::pumpUntil([&] { return page.replaceQuestion() != nullptr && page.replaceQuestion()->isVisible(); }));
    EXPECT_TRUE(page.replaceQuestion()->title().contains("\u201Chistory.csv\u201D already exists"));
    // Its warning symbol stands out 3:1 on the light sheet too.
    EXPECT_EQ(page.replaceQuestion()->symbol()->foreground(), Theme::warningGlyphColor());
    page.replaceQuestion()->defaultButton()->click();  // Cancel is the default
    QCoreApplication::processEvents();
    EXPECT_EQ(test::readText(destination), "the user's own file\n");

    panel = openSavePanel(page);
    ASSERT_NE(panel, nullptr);
    choose(panel, destination);
    ASSERT_TRUE(test::pumpUntil([&] { return page.replaceQuestion() != nullptr && page.replaceQuestion()->isVisible(); }));
    QPushButton* replace = page.replaceQuestion()->actionButton();
    EXPECT_EQ(replace->text(), "Replace");
    replace->click();
    ASSERT_TRUE(test::pumpUntil([&] { return page.justExported(); }));
    EXPECT_EQ(firstLine(destination), kHeader);
}

TEST_F(PowerPageOnTheMac, AFailedSaveLeavesTheOldFileAndSaysWhy) {
    PowerAnalyticsView page(engine());
    page.show();
    run(2s);
    const fs::path destination = chosen.path() / "history.csv";
    test::writeText(destination, "the user's own file\n");
    test::ReadOnlyFolder readOnly(chosen.path());
    if (!readOnly.holds()) GTEST_SKIP() << "this file system lets the test write into a read-only folder";

    QFileDialog* panel = openSavePanel(page);
    ASSERT_NE(panel, nullptr);
    choose(panel, destination);
    ASSERT_TRUE(test::pumpUntil([&] { return page.replaceQuestion() != nullptr && page.replaceQuestion()->isVisible(); }));
    page.replaceQuestion()->actionButton()->click();
    ASSERT_TRUE(test::pumpUntil([&] { return engine().lastError().has_value(); }));
    EXPECT_TRUE(engine().lastError()->starts_with("CSV export failed: ")) << *engine().lastError();
    EXPECT_EQ(test::readText(destination), "the user's own file\n");
    EXPECT_FALSE(page.justExported());
}

TEST_F(PowerPageOnTheMac, AClosedPageLeavesNoWaitBehind) {
    auto window = std::make_unique<QWidget>();
    auto* page = new PowerAnalyticsView(engine(), window.get());
    window->show();
    run(2s);
    QFileDialog* panel = openSavePanel(*page);
    ASSERT_NE(panel, nullptr);
    const QPointer<QFileDialog> watched(panel);
    window.reset();  // the panel goes with the window; the export ends quietly
    QCoreApplication::processEvents();
    EXPECT_TRUE(watched.isNull());
    EXPECT_FALSE(engine().lastError().has_value());
}

// The Battery Power figure rolls to each new draw, as the tiles do: frame by
// frame on the animation clock the old figure leaves and the new one comes in,
// then it rests; under Reduce Motion it cross-fades in 0.15 s.
TEST_F(PowerPageOnTheMac, TheBatteryPowerFigureRollsToEachNewDraw) {
    PowerAnalyticsView page(engine());
    page.resize(560, page.sizeHint().height());
    page.show();
    TrackedTestAccess::assign(engine().displayPowerWatts, 12.3);
    page.refresh();
    animate(1s);
    NumericReadoutLabel* figure = page.systemWattsLabel();
    ASSERT_FALSE(figure->isAnimating());
    const QImage before = figure->grab().toImage();

    TrackedTestAccess::assign(engine().displayPowerWatts, 18.7);
    page.refresh();
    EXPECT_EQ(figure->text(), "18.7 W");
    EXPECT_EQ(accessibleName(figure), "18.7 W");
    EXPECT_TRUE(figure->isAnimating());
    std::vector<QImage> frames;
    for (int i = 0; i < 4; ++i) {
        animate(60ms);
        figure->tick();
        ASSERT_TRUE(figure->isAnimating());
        frames.push_back(figure->grab().toImage());
    }
    animate(1s);
    figure->tick();
    EXPECT_FALSE(figure->isAnimating());
    const QImage after = figure->grab().toImage();
    EXPECT_NE(after, before);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(frames[i], before);
        EXPECT_NE(frames[i], after);
        if (i > 0) {
            EXPECT_NE(frames[i], frames[i - 1]) << "each frame a step further";
        }
    }

    // A new draw that reads the same shows nothing new.
    TrackedTestAccess::assign(engine().displayPowerWatts, 18.74);
    page.refresh();
    EXPECT_FALSE(figure->isAnimating());

    accessibility_->setReduceMotion(true);
    TrackedTestAccess::assign(engine().displayPowerWatts, 25.1);
    page.refresh();
    animate(149ms);
    EXPECT_TRUE(figure->isAnimating());
    animate(1ms);
    EXPECT_FALSE(figure->isAnimating());
    EXPECT_EQ(figure->text(), "25.1 W");
}

class PowerPageBeforeAnyRecording : public test::SimulatedMacView {
protected:
    PowerPageBeforeAnyRecording() : SimulatedMacView(false) {}
};

TEST_F(PowerPageBeforeAnyRecording, ExportIsDisabledAndDoesNothing) {
    PowerAnalyticsView page(engine());
    page.show();
    EXPECT_FALSE(page.exportButton()->isEnabled());
    QTest::mouseClick(page.exportButton(), Qt::LeftButton);
    page.startExport();
    QCoreApplication::processEvents();
    EXPECT_EQ(page.savePanel(), nullptr);
    EXPECT_EQ(page.fanDrawTile()->shownValue(), "0 mW");
    EXPECT_EQ(page.systemWattsLabel()->text(), "\u2014");
}

}  // namespace
}  // namespace brevanto
