#include "BrevantoApp/Views/MainWindow/BrevantoMainView.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QShowEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/AmbientBackdrop.h"
#include "BrevantoApp/Views/Components/EngineEnvironment.h"
#include "BrevantoApp/Views/Components/FloatingWindowConfigurator.h"
#include "BrevantoApp/Views/Components/OwnedDialog.h"
#include "BrevantoApp/Views/Components/PageScrollArea.h"
#include "BrevantoApp/Views/Components/ReadingOrder.h"
#include "BrevantoApp/Views/Components/SearchField.h"
#include "BrevantoApp/Views/Dashboard/DashboardHost.h"
#include "BrevantoApp/Views/MainWindow/CompetingFanControllers.h"
#include "BrevantoApp/Views/MainWindow/MainSidebar.h"
#include "BrevantoApp/Views/MainWindow/MainToolbar.h"
#include "BrevantoApp/Views/MainWindow/PageTransition.h"
#include "BrevantoApp/Views/MainWindow/WindowVisibilityObserver.h"
#include "BrevantoApp/Views/Sensors/SensorsView.h"

namespace brevanto {

namespace {

// The area under the toolbar: the page and, while the page changes, the
// transition over it. A page that scrolls at the window's edge takes the
// whole width and centres its content itself; any other is at most 1180
// points wide, centred.
class PageArea final : public QWidget {
public:
    explicit PageArea(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_NoSystemBackground);
        layout_ = new QHBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(0);
        layout_->addStretch(1);
        layout_->addStretch(1);
    }
    void setPage(QWidget* page, bool fullWidth) {
        page->setMaximumWidth(fullWidth ? QWIDGETSIZE_MAX : BrevantoMainView::pageMaximumWidth);
        page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The page takes the width first, up to its maximum; the margins share
        // the rest (none at all for a page of the whole width).
        layout_->insertWidget(1, page, 1000);
        layout_->setStretch(0, fullWidth ? 0 : 1);
        layout_->setStretch(layout_->count() - 1, fullWidth ? 0 : 1);
    }

private:
    QHBoxLayout* layout_;
};

}  // namespace

BrevantoMainView::BrevantoMainView(SceneEnvironment environment, Options options, QWidget* parent)
    : QWidget(parent),
      environment_(std::move(environment)),
      options_(std::move(options)),
      engine_(*environment_.engine),
      host_(std::make_unique<DashboardHost>(engine_, environment_)),
      competitors_(std::make_unique<CompetingFanControllerMonitor>(engine_, options_.recheckClock)) {
    setWindowTitle(QStringLiteral("Brevanto"));
    setAttribute(Qt::WA_NoSystemBackground);
    // The user's glass and backdrop choices for everything inside the window.
    followEngineEnvironment(this, engine_);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The window's backdrop, behind the sidebar, the toolbar and the pages,
    // always the engine's scene.
    backdrop_ = new AmbientBackdrop(engine_.backdropScene(), 1.0, this);
    outer->addWidget(backdrop_);
    engine_.backdropScene.onChange(this, [this] { backdrop_->setExplicitScene(engine_.backdropScene()); });

    auto* split = new QHBoxLayout(backdrop_);
    split->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal, backdrop_);
    splitter_->setChildrenCollapsible(false);
    splitter_->setHandleWidth(1);
    split->addWidget(splitter_);

    auto* sideColumn = new QWidget(splitter_);
    sideColumn->setAttribute(Qt::WA_NoSystemBackground);
    auto* sideLayout = new QVBoxLayout(sideColumn);
    sideLayout->setContentsMargins(sidebarMargin, sidebarMargin, 0, sidebarMargin);
    sidebar_ = new MainSidebar(engine_, *environment_.selectedSection, sideColumn);
    sideLayout->addWidget(sidebar_);
    sideColumn->setMinimumWidth(MainSidebar::minimumWidth + sidebarMargin);
    splitter_->addWidget(sideColumn);

    detail_ = new QWidget(splitter_);
    detail_->setAttribute(Qt::WA_NoSystemBackground);
    detail_->setMinimumSize(detailMinimumWidth, detailMinimumHeight);
    auto* detailLayout = new QVBoxLayout(detail_);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    toolbar_ = new MainToolbar(engine_, detail_);
    detailLayout->addWidget(toolbar_);
    pageArea_ = new PageArea(detail_);
    detailLayout->addWidget(pageArea_, 1);
    transition_ = new PageTransition(pageArea_);
    splitter_->addWidget(detail_);
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({MainSidebar::idealWidth + sidebarMargin, 900});

    visibility_ = new WindowVisibilityObserver(
        [engine = QPointer<BrevantoEngine>(&engine_)](bool visible) {
            if (engine) engine->mainWindowVisible.assign(visible);
        },
        this);
    floating_ = new FloatingWindowConfigurator(this);

    connect(competitors_.get(), &CompetingFanControllerMonitor::nameChanged, this,
            [this] { host_->setCompetingFanController(competitors_->name()); });
    if (environment_.selectedSection) {
        connect(environment_.selectedSection, &SelectedSection::changed, this, [this] {
            if (environment_.selectedSection) showSection(environment_.selectedSection->section(), true);
        });
        shown_ = environment_.selectedSection->section();
    }
    engine_.hasCompletedFirstRunSetup.onChange(this, [this] {
        if (engine_.hasCompletedFirstRunSetup()) {
            if (firstRun_) firstRun_->close();
        } else {
            presentFirstRunIfNeeded();
        }
    });
    showSection(shown_, false);
}

BrevantoMainView::~BrevantoMainView() {
    // The pages and cards go before the host and the monitor they read.
    delete backdrop_;
}

QScrollArea* BrevantoMainView::pageScrollArea() const { return scroll_; }

void BrevantoMainView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window restored from the dock or taskbar is no appearance.
    if (event->spontaneous() || appeared_) return;
    appeared_ = true;
    competitors_->start();
    presentFirstRunIfNeeded();
}

bool BrevantoMainView::focusNextPrevChild(bool next) {
    keepTabsInReadingOrder();
    // Qt moves the focus on this way also when the focused control goes
    // (hidden, or disabled), to the next stop in the window, which past the
    // page's last control is the toolbar's Turbo. A control of the page that
    // goes leaves the focus on its nearest neighbour that stays on the page.
    if (QWidget* neighbour = stayingNeighbour()) {
        neighbour->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

QWidget* BrevantoMainView::stayingNeighbour() const {
    QWidget* focus = window()->focusWidget();
    if (!focus || !container_ || !container_->isVisible() || !container_->isAncestorOf(focus)) return nullptr;
    if (focus->isVisible() && focus->isEnabled()) return nullptr;  // Tab, Shift+Tab: the chain decides
    const std::vector<QWidget*> stops = tabStopsInReadingOrder(container_);
    // The stop that is the focused control, or holds it as a part of its own.
    const auto at = std::find_if(stops.begin(), stops.end(), [focus](QWidget* stop) {
        return stop == focus || stop->isAncestorOf(focus);
    });
    if (at == stops.end()) return nullptr;
    const auto stays = [focus](QWidget* stop) {
        return stop != focus && !stop->isAncestorOf(focus) && stop->isVisible() && stop->isEnabled();
    };
    // The next one that stays, else the one before.
    if (const auto after = std::find_if(at + 1, stops.end(), stays); after != stops.end()) return *after;
    const auto before = std::find_if(std::make_reverse_iterator(at), stops.rend(), stays);
    return before != stops.rend() ? *before : nullptr;
}

void BrevantoMainView::keepTabsInReadingOrder() {
    // A widget joins the end of its window's Tab chain when it is made, so a
    // page (made after the toolbar) and the rows, gauges and sliders it adds
    // later would follow Turbo, or controls further down the page. Before
    // each move of the focus the chain is put in order: the sidebar, the
    // page's search field (placed in the toolbar, but the page's), the page
    // in reading order, then Turbo.
    std::vector<QWidget*> order{sidebar_->sectionList()};
    if (SearchField* field = toolbar_->searchField()) {
        const std::vector<QWidget*> stops = tabStopsInReadingOrder(field);
        order.insert(order.end(), stops.begin(), stops.end());
    }
    if (container_) {
        const std::vector<QWidget*> stops = tabStopsInReadingOrder(container_);
        order.insert(order.end(), stops.begin(), stops.end());
    }
    order.push_back(toolbar_->turboButton());
    chainTabOrder(order);
}

void BrevantoMainView::presentFirstRunIfNeeded() {
    if (!appeared_ || !options_.firstRun || firstRun_ || engine_.hasCompletedFirstRunSetup()) return;
    firstRun_ = new FirstRunSheet(environment_, options_.firstRun, this);
    openOwnedDialog(*firstRun_);
}

QScrollArea* BrevantoMainView::scrolling(QWidget* page, QWidget* parent) {
    // The scroll area spans the detail column, so its bar runs along the
    // window's edge; the page in it is at most 1180 points wide, centred.
    auto* scroll = makePageScrollArea(parent);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    page->setMaximumWidth(pageMaximumWidth);
    scroll->setWidget(page);
    page->setAutoFillBackground(false);  // setWidget fills it; the backdrop shows through
    return scroll;
}

QString BrevantoMainView::navigationTitle(MainViewSection section) {
    switch (section) {
        case MainViewSection::sensors: return QStringLiteral("Sensors");
        case MainViewSection::modes: return QStringLiteral("Modes");
        case MainViewSection::dashboard:
        case MainViewSection::power:
        case MainViewSection::settings: break;
    }
    return QStringLiteral("Brevanto");
}

QWidget* BrevantoMainView::makePage(MainViewSection section, QWidget* parent) {
    const auto factory = options_.pages.find(section);
    const bool given = factory != options_.pages.end() && factory->second;
    // Every section but the Dashboard has its page; one left out of the
    // options would stand as an empty column.
    Q_ASSERT_X(given || section == MainViewSection::dashboard, "BrevantoMainView", "a section without its page");
    const auto made = [&](QWidget* into) { return given ? factory->second(environment_, into) : new QWidget(into); };
    switch (section) {
        case MainViewSection::dashboard: {
            page_ = given ? factory->second(environment_, nullptr) : new DashboardPage(*host_, options_.dashboard);
            scroll_ = scrolling(page_, parent);
            return scroll_;
        }
        case MainViewSection::power: {
            page_ = made(nullptr);
            auto* padded = new QWidget();
            padded->setAttribute(Qt::WA_NoSystemBackground);
            auto* layout = new QVBoxLayout(padded);
            layout->setContentsMargins(powerPadding, powerPadding, powerPadding, powerPadding);
            layout->addWidget(page_);
            scroll_ = scrolling(padded, parent);
            return scroll_;
        }
        case MainViewSection::sensors:
        case MainViewSection::modes:
        case MainViewSection::settings:
            scroll_.clear();
            page_ = made(parent);
            return page_;
    }
    return nullptr;
}

void BrevantoMainView::showSection(MainViewSection section, bool animated) {
    if (container_ && section == shown_) return;
    animated = animated && isVisible();
    QPixmap outgoing;
    QRect outgoingRect;
    // The focus in the outgoing page (or its search field) would go with it,
    // on to the next stop Tab finds (Turbo) or nowhere: it goes to the
    // sidebar's row of the page coming in, from where Tab enters that page.
    if (QWidget* focus = window()->focusWidget();
        focus && ((container_ && container_->isAncestorOf(focus)) ||
                  (toolbar_->searchField() && (focus == toolbar_->searchField() ||
                                               toolbar_->searchField()->isAncestorOf(focus))))) {
        sidebar_->sectionList()->setFocus(Qt::OtherFocusReason);
    }
    if (container_) {
        if (animated) {
            outgoing = container_->grab();
            outgoingRect = container_->geometry();
        }
        container_->hide();
        container_->deleteLater();
    }
    if (SearchField* field = toolbar_->searchField()) {
        // The outgoing page's field goes with it (a change of section never
        // comes from the field itself).
        toolbar_->setSearchField(nullptr);
        delete field;
    }
    shown_ = section;
    container_ = makePage(section, pageArea_);
    // The pages that scroll as a whole: the Dashboard and Power in the
    // window's scroll area, Modes and Settings by themselves.
    const bool scrollsItself = section == MainViewSection::modes || section == MainViewSection::settings;
    const bool fullWidth = scroll_ || scrollsItself;
    static_cast<PageArea*>(pageArea_)->setPage(container_, fullWidth);
    // The Sensors page searches from the window's toolbar, and names the window.
    if (auto* sensors = qobject_cast<SensorsView*>(page_.data())) toolbar_->setSearchField(sensors->takeSearchField());
    setWindowTitle(navigationTitle(section));
    container_->show();
    if (animated) {
        transition_->begin(outgoing, outgoingRect, container_);
    } else {
        transition_->finish();
    }
}

}  // namespace brevanto
