/*
 * Builds the weather card: both pages are stacked in one grid cell with the page toggle floating
 * over them. Engine changes feed a coalesced refresh that calls reload(), which asks
 * WeatherHeroPresenter for fresh values, hands them to the two pages and then shows the stored
 * page. A page change with animation starts a Transition and the frame ticker, and frame()
 * cross-fades the two pages until the transition ends. The stored page setting is the single
 * source of the page shown: togglePage() writes it and reload() reads it back.
 */
#include "BrevantoApp/Views/Weather/WeatherHeroView.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QVBoxLayout>

#include "BrevantoApp/Views/Weather/ConditionGlyph.h"
#include "BrevantoApp/Views/Weather/WeatherForecastPage.h"
#include "BrevantoApp/Views/Weather/WeatherPageToggle.h"
#include "BrevantoApp/Views/Weather/WeatherRadarPage.h"
#include "Platform/AccessibilitySettings.h"

namespace brevanto {

namespace {

// No opacity removes the page's effect entirely; QWidget deletes an effect it replaces, so no fade
// is left behind once a switch ends.
void setFade(QWidget* page, std::optional<double> opacity) {
    if (!opacity) {
        page->setGraphicsEffect(nullptr);
        return;
    }
    // An existing opacity effect is reused on every frame, so a new effect is only created at the
    // start of a fade.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(page->graphicsEffect());
    if (effect == nullptr) {
        effect = new QGraphicsOpacityEffect(page);
        page->setGraphicsEffect(effect);
    }
    effect->setOpacity(*opacity);
}

}  // namespace

// A null settings store falls back to the shared standard store, so viewSettings_ is never null.
WeatherHeroView::WeatherHeroView(BrevantoEngine& engine, std::shared_ptr<UserDefaults> viewSettings, QWidget* parent)
    : Theme::ContentPlate(cornerRadius, parent),
      engine_(engine),
      viewSettings_(viewSettings ? std::move(viewSettings) : UserDefaults::standardShared()),
      refresh_(this, [this] { reload(true); }),
      forecastPage_(new WeatherForecastPage),
      radarPage_(new WeatherRadarPage),
      toggle_(new WeatherPageToggle(this)),
      ticker_(
          framesPerSecond, [this] { return isSwitchingPages(); }, [this] { frame(); }, this) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The pages reach into the inset by the glyph's glow overhang at the
    // sides; each keeps its own content within the inset.
    const int sides = inset - ConditionGlyph::glowOverhang;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(sides, inset, sides, inset);
    auto* pages = new QWidget(this);
    pages->setFixedHeight(pageHeight);
    auto* stack = new QGridLayout(pages);
    stack->setContentsMargins(0, 0, 0, 0);
    // Both pages share the one cell; only the page shown (and, while they
    // cross-fade, the page leaving) is visible.
    stack->addWidget(forecastPage_, 0, 0);
    stack->addWidget(radarPage_, 0, 0);
    radarPage_->setContentsMargins(ConditionGlyph::glowOverhang, 0, ConditionGlyph::glowOverhang, 0);
    outer->addWidget(pages);
    // Raised after both pages are added so the toggle sits above them in the stacking order.
    toggle_->raise();
    connect(toggle_, &WeatherPageToggle::clicked, this, [this] { togglePage(); });

    // Each change only schedules the refresh, so several changes in one event-loop turn lead to a
    // single reload.
    const auto schedule = [this] { refresh_.schedule(); };
    engine_.weatherSnapshot.onChange(this, schedule);
    engine_.useFahrenheit.onChange(this, schedule);
    engine_.preciseTemperatures.onChange(this, schedule);
    engine_.heroDisplayTemperature.onChange(this, schedule);
    engine_.mainWindowVisible.onChange(this, schedule);
    engine_.fans.onChange(this, schedule);
    connect(accessibility::accessibilityChanges(), &accessibility::AccessibilityChanges::changed, this, schedule);

    // Recorded before the first reload so that call does not report a Reduce Motion change to the
    // radar.
    reduceMotion_ = Theme::reduceMotion();
    page_ = WeatherHeroPresenter::page(viewSettings_->optionalString(WeatherHeroPresenter::pageKey));
    // Visibility is set here because page_ already equals the stored page, so showPage() in
    // reload() returns early and would not show either page.
    forecastPage_->setVisible(page_ == WeatherPage::forecast);
    radarPage_->setVisible(page_ == WeatherPage::radar);
    reload(false);
}

void WeatherHeroView::refresh() { refresh_.run(); }

void WeatherHeroView::reload(bool animated) {
    const WeatherSnapshot& snapshot = engine_.weatherSnapshot();
    const bool reduceMotion = Theme::reduceMotion();
    // Glyph breathing is only allowed while the main window is visible and Reduce Motion is off.
    forecast_ = WeatherHeroPresenter::forecast(snapshot, engine_.useFahrenheit(), engine_.preciseTemperatures(),
                                               engine_.mainWindowVisible() && !reduceMotion);
    // The radar reports fans as present whenever the engine lists at least one fan.
    radar_ = WeatherHeroPresenter::radar(snapshot.temperature, !engine_.fans().empty(), engine_.menuBarFanFraction());
    forecastPage_->setPresentation(forecast_, engine_.heroDisplayTemperature(), animated);
    radarPage_->setState(radar_, engine_.mainWindowVisible());
    if (reduceMotion != reduceMotion_) {
        reduceMotion_ = reduceMotion;
        radarPage_->reduceMotionChanged(reduceMotion);
    }
    // The page comes from the store on every reload, so a change made to the setting elsewhere is
    // also picked up here.
    showPage(WeatherHeroPresenter::page(viewSettings_->optionalString(WeatherHeroPresenter::pageKey)), animated);
    // The toggle content is taken after showPage() because it depends on page_, which showPage()
    // may have just changed.
    const auto toggle = WeatherHeroPresenter::toggle(page_);
    toggle_->setContent(toggle.symbol, toggle.caption, toggle.accessibilityLabel);
    // Placed again because a new caption changes the toggle's size hint.
    placeToggle();
}

void WeatherHeroView::togglePage() {
    const auto toggle = WeatherHeroPresenter::toggle(page_);
    // Only the store is written; the reload that follows reads it back and performs the switch
    // with animation.
    viewSettings_->setString(WeatherHeroPresenter::pageKey, std::string(toggle.writes));
    reload(true);
}

void WeatherHeroView::showPage(WeatherPage page, bool animated) {
    // Returning early keeps a running cross-fade undisturbed when a reload finds the same page.
    if (page == page_) return;
    page_ = page;
    QWidget* incoming = page == WeatherPage::radar ? static_cast<QWidget*>(radarPage_) : forecastPage_;
    QWidget* leaving = page == WeatherPage::radar ? static_cast<QWidget*>(forecastPage_) : radarPage_;
    if (!animated) {
        setFade(incoming, std::nullopt);
        setFade(leaving, std::nullopt);
        // Without animation the switch is instant, and clearing switch_ stops isSwitchingPages()
        // from reporting a switch.
        leaving->hide();
        incoming->show();
        switch_ = Theme::Transition();
        return;
    }
    switch_ = Theme::Transition(
        Theme::motionAwareAnimation(Theme::Animation::spring(Theme::smooth), Theme::reduceMotion()),
        Theme::animationNow());
    // The incoming page starts fully transparent and is raised over the leaving page; the toggle
    // is raised again so it stays on top of both.
    setFade(incoming, 0.0);
    setFade(leaving, 1.0);
    incoming->show();
    incoming->raise();
    toggle_->raise();
    ticker_.start();
}

void WeatherHeroView::frame() {
    QWidget* incoming = page_ == WeatherPage::radar ? static_cast<QWidget*>(radarPage_) : forecastPage_;
    QWidget* leaving = page_ == WeatherPage::radar ? static_cast<QWidget*>(forecastPage_) : radarPage_;
    // The progress is clamped so a spring overshoot never gives an opacity outside 0 to 1.
    const double p = std::clamp(switch_.progress(Theme::animationNow()), 0.0, 1.0);
    // When the transition has ended, the effects are removed and only now is the leaving page
    // hidden.
    if (!switch_.isRunning(Theme::animationNow())) {
        setFade(incoming, std::nullopt);
        setFade(leaving, std::nullopt);
        leaving->hide();
        return;
    }
    setFade(incoming, p);
    setFade(leaving, 1 - p);
}

// The toggle's position depends on the card's width, so it is placed again on every resize.
void WeatherHeroView::resizeEvent(QResizeEvent* event) {
    Theme::ContentPlate::resizeEvent(event);
    placeToggle();
}

// Over the pages, in the top trailing corner of the inset content; the radar
// keeps the toggle's height and a little more clear of its drawing.
void WeatherHeroView::placeToggle() {
    const QSize size = toggle_->sizeHint();
    // In right-to-left layouts the trailing corner is on the left, at the inset from the left
    // edge.
    const int x = isRightToLeft() ? inset : width() - inset - size.width();
    toggle_->setGeometry(x, inset, size.width(), size.height());
    // The radar's top room is the toggle's height plus the clearance, so its rails begin below the
    // toggle.
    radarPage_->setTopRoom(size.height() + toggleClearance);
}

}  // namespace brevanto
