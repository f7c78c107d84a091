#pragma once
// The whole content of the main window ("Brevanto"): over the window's
// backdrop (the engine's scene, filling the window behind everything), a
// split view of the sidebar (the five sections and the status footer) and the
// detail column (the toolbar over the page of the stored section, at most
// 1180 points wide and centred, never smaller than 560 × 560 points).
//
//   Dashboard  DashboardPage in a vertical scroll area
//   Sensors    its page as it is (it scrolls by itself); its search field
//              moves into the toolbar while it is shown
//   Power      its page padded 24 points in a vertical scroll area
//   Modes      its page as it is (ModesView)
//   Settings   its page as it is (the settings form)
//
// The scroll areas of the Dashboard and Power span the detail column, so
// their slim bar runs along the window's edge, with the page centred in
// them; Modes and Settings scroll by themselves and take the whole width
// too. The window is titled by the page shown (navigationTitle()).
//
// A page not given shows a placeholder naming its section. The page follows
// "selectedSection" live, whoever wrote it; each change makes the page anew,
// with the page transition.
//
// Around that: the window's visibility goes to the engine (mainWindowVisible,
// true again once the content is gone), the window is kept floating and on
// every workspace, the backdrop scene and glass frost follow the engine's
// settings, and the first-run setup is shown as a sheet while the engine's
// first-run flag is unset. Each time the content appears it looks for a
// competing fan utility, and keeps the name current while the SMC is closed
// (CompetingFanControllerMonitor); the Dashboard reads it through its host.
//
// Tab goes from the sidebar to the page's own controls (the Sensors page's
// search field first) in reading order, top to bottom and leading to
// trailing, then to the toolbar's Turbo, and round again; the pages' scroll
// areas are no stops of their own. Controls a page adds later (rows as data
// arrives, the gauges' sliders) take their place on the page in that order.
// A change of page from inside the page (Ctrl+1…5, the panel's open
// buttons) leaves the focus on the sidebar's row of the new page. A control
// of the page that goes while it has the focus (hidden or disabled) hands it
// to its nearest neighbour on the page, the next in reading order that stays
// or else the one before, never to the toolbar or the sidebar.
//
// "Appear" is this content's first (non-spontaneous) show; restoring a
// minimised window is no appearance. Closing the window destroys the content;
// opening it again makes a new one.
#include <QPointer>
#include <QWidget>

#include <memory>

#include "BrevantoApp/Views/Dashboard/DashboardPage.h"
#include "BrevantoApp/Views/MainViewSection.h"
#include "BrevantoApp/Views/MainWindow/FirstRunSheet.h"
#include "BrevantoApp/Views/SceneEnvironment.h"
#include "Platform/Foundation/Clock.h"

class QScrollArea;
class QSplitter;

namespace brevanto {

class AmbientBackdrop;
class CompetingFanControllerMonitor;
class DashboardHost;
class FloatingWindowConfigurator;
class MainSidebar;
class MainToolbar;
class PageTransition;
class WindowVisibilityObserver;

class BrevantoMainView : public QWidget {
    Q_OBJECT
public:
    static constexpr int detailMinimumWidth = 560;
    static constexpr int detailMinimumHeight = 560;
    static constexpr int pageMaximumWidth = 1180;
    static constexpr int powerPadding = 24;
    static constexpr int sidebarMargin = 10;

    // One page of the main window, made as a child of `parent`.
    using PageFactory = std::function<QWidget*(const SceneEnvironment& environment, QWidget* parent)>;

    struct Options {
        // The pages of the sections other than the Dashboard, one for each:
        // mainViewContent() gives this build's, the application adds the
        // settings form. (A Dashboard entry, when given, replaces the
        // built-in Dashboard.)
        std::map<MainViewSection::Value, PageFactory> pages;
        // The Dashboard's cards from other views.
        DashboardSlots dashboard;
        // The first-run setup's content; none: no sheet is shown.
        FirstRunContentFactory firstRun;
        // What the competitor re-checks sleep on; none: the engine's continuous clock.
        std::shared_ptr<MonotonicClock> recheckClock;
    };

    // The environment's engine and stored section must outlive the view.
    BrevantoMainView(SceneEnvironment environment, Options options, QWidget* parent = nullptr);
    ~BrevantoMainView() override;

    // The window's title while `section` is shown: "Sensors" and "Modes" for
    // the pages that name it, else "Brevanto".
    static QString navigationTitle(MainViewSection section);

    MainViewSection shownSection() const { return shown_; }
    // The page as made by its factory (inside its scroll area, for the scrolling ones).
    QWidget* page() const { return page_; }
    // What stands in the detail column: the page, or its scroll area.
    QWidget* pageContainer() const { return container_; }
    QScrollArea* pageScrollArea() const;

    // The parts, for tests and the screenshot tool.
    AmbientBackdrop* backdrop() const { return backdrop_; }
    MainSidebar* sidebar() const { return sidebar_; }
    MainToolbar* toolbar() const { return toolbar_; }
    QWidget* detailColumn() const { return detail_; }
    QSplitter* splitter() const { return splitter_; }
    PageTransition* pageTransition() const { return transition_; }
    WindowVisibilityObserver* visibilityObserver() const { return visibility_; }
    CompetingFanControllerMonitor& competingFanControllers() const { return *competitors_; }
    DashboardHost& dashboardHost() const { return *host_; }
    FirstRunSheet* firstRunSheet() const { return firstRun_; }
    bool hasAppeared() const { return appeared_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // While the focused control of the page goes: the control that takes the
    // focus from it, the nearest on the page (none: Qt's next stop).
    QWidget* stayingNeighbour() const;
    void showSection(MainViewSection section, bool animated);
    QWidget* makePage(MainViewSection section, QWidget* parent);
    QScrollArea* scrolling(QWidget* page, QWidget* parent);
    void presentFirstRunIfNeeded();
    void keepTabsInReadingOrder();

    SceneEnvironment environment_;
    Options options_;
    BrevantoEngine& engine_;
    std::unique_ptr<DashboardHost> host_;
    std::unique_ptr<CompetingFanControllerMonitor> competitors_;

    AmbientBackdrop* backdrop_ = nullptr;
    QSplitter* splitter_ = nullptr;
    MainSidebar* sidebar_ = nullptr;
    QWidget* detail_ = nullptr;
    MainToolbar* toolbar_ = nullptr;
    QWidget* pageArea_ = nullptr;
    PageTransition* transition_ = nullptr;
    WindowVisibilityObserver* visibility_ = nullptr;
    FloatingWindowConfigurator* floating_ = nullptr;

    MainViewSection shown_ = MainViewSection::dashboard;
    QPointer<QWidget> page_;
    QPointer<QWidget> container_;
    QPointer<QScrollArea> scroll_;
    QPointer<FirstRunSheet> firstRun_;
    bool appeared_ = false;
};

}  // namespace brevanto
