// What the main window shows around its pages: the Sensors page's search
// field in the toolbar and the window's title as pages change, and the slim
// scroll bars running along the window's edge.
#include "MainWindowTestSupport.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include "BrevantoApp/Views/Components/AccessibleButton.h"
#include "BrevantoApp/Views/Components/SearchField.h"
#include "BrevantoApp/Views/Components/SegmentedPicker.h"
#include "BrevantoApp/Views/Components/ThemedLabel.h"
#include "BrevantoApp/Views/MainWindow/MainToolbar.h"
#include "BrevantoApp/Views/Modes/ModesView.h"
#include "BrevantoApp/Views/Sensors/SensorsView.h"

namespace brevanto {
namespace {

class WindowChromeTest : public test::MainWindowView {
protected:
    // The Sensors and Modes pages as the application makes them.
    BrevantoMainView::Options realPages() {
        BrevantoMainView::Options options = pagesOfThisBuild();
        options.pages[MainViewSection::sensors] = [this](const SceneEnvironment& environment, QWidget* parent) {
            return new SensorsView(*environment.engine, sensorDefaults, parent);
        };
        options.pages[MainViewSection::modes] = [](const SceneEnvironment& environment, QWidget* parent) {
            return new ModesView(*environment.engine, parent);
        };
        return options;
    }
    void show(MainViewSection section) {
        selection->select(section);
        settle();
    }
    SensorsView* sensors() const { return qobject_cast<SensorsView*>(view->page()); }
    // The right edge of `widget` in the view's coordinates (one past its last column).
    int rightEdge(const QWidget* widget) const { return widget->mapTo(view.get(), QPoint(widget->width(), 0)).x(); }

    std::shared_ptr<InMemoryUserDefaults> sensorDefaults = std::make_shared<InMemoryUserDefaults>();
};

// The search field sits in the toolbar while the Sensors page shows, and
// searches it: typed into, cleared with its button; the window is titled
// "Sensors" there and as before everywhere else.
TEST_F(WindowChromeTest, TheSensorsPageSearchesFromTheToolbarAndNamesTheWindow) {
    start();
    open(realPages());
    EXPECT_EQ(view->windowTitle(), "Brevanto");
    EXPECT_EQ(view->toolbar()->searchField(), nullptr) << "the Dashboard has no search";

    show(MainViewSection::sensors);
    EXPECT_EQ(view->windowTitle(), "Sensors");
    ASSERT_NE(sensors(), nullptr);
    SearchField* field = view->toolbar()->searchField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(sensors()->searchField(), field) << "the page's own field, moved";
    EXPECT_TRUE(field->isVisible());
    EXPECT_TRUE(view->toolbar()->isAncestorOf(field));
    EXPECT_FALSE(sensors()->isAncestorOf(field));
    EXPECT_EQ(field->placeholderText(), "Search all sensors");
    // At the trailing end of the toolbar, clear of the forecast chip.
    const QRect chip = view->toolbar()->forecastChip()->geometry();
    EXPECT_GT(field->geometry().left(), chip.right());
    EXPECT_LE(field->geometry().right(), view->toolbar()->width());
    EXPECT_EQ(sensors()->titleLabel()->text(), "Essentials");

    // Typing searches names and keys over all sensors.
    const auto& all = engine().allSensors();
    const auto byKey = std::find_if(all.begin(), all.end(), [](const SMCSensor& s) {
        return s.sensorClass != SensorClass::other && s.name.find(s.key) == std::string::npos;
    });
    ASSERT_NE(byKey, all.end());
    const QString key = QString::fromStdString(byKey->key).toLower();
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::keyClicks(field, key);
    settle();
    EXPECT_EQ(sensors()->query(), key);
    EXPECT_EQ(sensors()->titleLabel()->text(), "All Sensors");
    EXPECT_FALSE(sensors()->scopePicker()->isVisible());
    ASSERT_FALSE(sensors()->rawRows().empty());
    for (SensorRow* row : sensors()->rawRows()) {
        const auto it = std::find_if(all.begin(), all.end(), [&](const SMCSensor& s) {
            return QString::fromStdString(s.name) == row->presentation().name;
        });
        ASSERT_NE(it, all.end());
        EXPECT_TRUE(QString::fromStdString(it->key).contains(key, Qt::CaseInsensitive) ||
                    QString::fromStdString(it->name).contains(key, Qt::CaseInsensitive));
    }
    QTest::keyClicks(field, "zzz");
    settle();
    EXPECT_TRUE(sensors()->rawRows().empty());
    EXPECT_TRUE(sensors()->noResultsView()->isVisible());
    EXPECT_EQ(sensors()->noResultsView()->titleLabel()->text(),
              QString::fromUtf8("No Results for \u201C") + key + QString::fromUtf8("zzz\u201D"));

    // The clear button empties the search: the stored scope again.
    ASSERT_TRUE(field->clearButton()->isVisible());
    QTest::mouseClick(field->clearButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(sensors()->query().isEmpty());
    EXPECT_EQ(sensors()->titleLabel()->text(), "Essentials");
    EXPECT_TRUE(sensors()->scopePicker()->isVisible());
    EXPECT_FALSE(field->clearButton()->isVisible());

    // Leaving takes the field and the title away; each page titles the window.
    const QPointer<SearchField> old(field);
    struct Step {
        MainViewSection section;
        const char* title;
    };
    for (const Step& step : {Step{MainViewSection::dashboard, "Brevanto"}, Step{MainViewSection::modes, "Modes"},
                             Step{MainViewSection::power, "Brevanto"}, Step{MainViewSection::settings, "Brevanto"}}) {
        show(step.section);
        EXPECT_EQ(view->windowTitle(), step.title) << step.title;
        EXPECT_EQ(view->toolbar()->searchField(), nullptr);
    }
    EXPECT_TRUE(old.isNull()) << "the field went with its page";

    // A new Sensors page brings a new, empty field.
    show(MainViewSection::sensors);
    ASSERT_NE(view->toolbar()->searchField(), nullptr);
    EXPECT_TRUE(view->toolbar()->searchField()->text().isEmpty());
    EXPECT_EQ(view->windowTitle(), "Sensors");
}

// The scroll bars of the window's pages run along the window's right edge,
// slim and without arrow buttons, however wide the window and wherever the
// page is centred.
TEST_F(WindowChromeTest, ScrollBarsRunAlongTheWindowEdgeSlimAndWithoutArrows) {
    start();
    open(realPages(), {1800, 620});
    const int windowEdge = rightEdge(view->detailColumn());
    EXPECT_EQ(windowEdge, view->width());

    const auto expectSlimAtTheEdge = [&](QScrollArea* area, const char* page) {
        SCOPED_TRACE(page);
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(rightEdge(area), windowEdge);
        QScrollBar* bar = area->verticalScrollBar();
        EXPECT_LE(bar->sizeHint().width(), 10);
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = std::max(bar->maximum(), 100);
        option.pageStep = bar->pageStep();
        option.sliderPosition = bar->sliderPosition();
        option.subControls = QStyle::SC_All;
        for (const QStyle::SubControl arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine}) {
            EXPECT_LE(bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).height(), 0);
        }
    };

    // The Dashboard scrolls here: its bar shows, at the edge, the page centred beside it.
    QScrollArea* area = view->pageScrollArea();
    expectSlimAtTheEdge(area, "Dashboard");
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible()) << "the Dashboard is taller than the window";
    EXPECT_EQ(rightEdge(bar), windowEdge);
    EXPECT_EQ(view->page()->width(), BrevantoMainView::pageMaximumWidth);
    EXPECT_LT(rightEdge(view->page()), rightEdge(bar) - 100) << "the bar is not at the page's edge";

    show(MainViewSection::power);
    expectSlimAtTheEdge(view->pageScrollArea(), "Power");

    show(MainViewSection::modes);
    auto* modes = qobject_cast<ModesView*>(view->page());
    ASSERT_NE(modes, nullptr);
    expectSlimAtTheEdge(modes->scrollArea(), "Modes");
    EXPECT_LE(modes->scrollArea()->widget()->width(), ModesView::maximumWidth);
}

}  // namespace
}  // namespace brevanto
