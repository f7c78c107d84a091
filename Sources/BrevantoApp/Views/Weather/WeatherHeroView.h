#pragma once
// The dashboard's thermal-weather card: the forecast page (temperature,
// forecast, outlook, hour strip and the condition's glyph) or the airflow
// radar, switched by the small toggle in its top trailing corner. The choice
// is stored under "com.brevanto.weatherPage" ("forecast" or "radar"; any other
// text shows the forecast), so the card reopens on the page the user left.
// The pages cross-fade on the smooth spring (0.15 s under Reduce Motion).
//
// On glass in a rounded rectangle of radius 20 with the medium shadow, its
// content inset 28 points: 204 points high, as wide as the dashboard makes it.
//
// It reads the engine's weather snapshot, unit and precision settings,
// displayed temperature, main-window visibility and fans, once per event-loop
// turn after any of them changes, and writes nothing to the engine. Its only
// motion (the glyph's breathing, the radar's flow) runs only while shown, while
// the main window is visible and while Reduce Motion is off.
#include <memory>
#include <string>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/Glass.h"
#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Views/Components/CoalescedRefresh.h"
#include "BrevantoApp/Views/Weather/WeatherHeroPresenter.h"
#include "Platform/Foundation/UserDefaults.h"

namespace brevanto {

class WeatherForecastPage;
class WeatherPageToggle;
class WeatherRadarPage;

class WeatherHeroView : public Theme::ContentPlate {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 20;
    static constexpr int inset = 28;
    static constexpr int pageHeight = 148;
    static constexpr int framesPerSecond = 60;
    // Between the page toggle and the radar's drawing below it.
    static constexpr int toggleClearance = 6;

    // Over the engine, which must outlive the card; the page choice is kept
    // in `viewSettings` (the views' own settings store).
    explicit WeatherHeroView(BrevantoEngine& engine,
                             std::shared_ptr<UserDefaults> viewSettings = UserDefaults::standardShared(),
                             QWidget* parent = nullptr);

    WeatherPage page() const { return page_; }
    // Shows the other page and stores the choice, as a click on the toggle does.
    void togglePage();

    const WeatherHeroPresenter::Forecast& forecast() const { return forecast_; }
    const WeatherHeroPresenter::Radar& radar() const { return radar_; }

    WeatherPageToggle* pageToggle() const { return toggle_; }
    WeatherForecastPage* forecastPage() const { return forecastPage_; }
    WeatherRadarPage* radarPage() const { return radarPage_; }
    bool isSwitchingPages() const { return switch_.isRunning(Theme::animationNow()); }
    void tick() { ticker_.tick(); }

    // Reads the engine and the stored page now (changes arrive here once per event-loop turn).
    void refresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void reload(bool animated);
    void showPage(WeatherPage page, bool animated);
    void frame();
    void placeToggle();

    BrevantoEngine& engine_;
    std::shared_ptr<UserDefaults> viewSettings_;
    WeatherHeroPresenter::Forecast forecast_;
    WeatherHeroPresenter::Radar radar_;
    WeatherPage page_ = WeatherPage::forecast;
    bool reduceMotion_ = false;
    CoalescedRefresh refresh_;

    WeatherForecastPage* forecastPage_;
    WeatherRadarPage* radarPage_;
    WeatherPageToggle* toggle_;
    Theme::Transition switch_;
    Theme::FrameTicker ticker_;
};

}  // namespace brevanto
