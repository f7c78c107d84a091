#pragma once
// The toolbar over the main window's pages, drawn on the window's backdrop
// with no background of its own: the thermal-forecast chip in the middle and,
// while the Mac has fans, the Turbo button at the trailing end.
//
//   Turbo   engages or ends turbo through the engine; "flame" with the
//           bordered look while off, "flame.fill" on the orange prominent
//           look while on (however turbo came on: a cooldown, an alert rule).
//           A toggle for assistive technologies: "Turbo", value "On"/"Off".
//           Always enabled, also while a dust cycle runs.
//   chip    "Steady", "Cooling", "Rising", or "Rising · ~12 min to 90°C"
//           with the minutes in the threshold's heat colour when urgent. One
//           element for assistive technologies, "Thermal forecast", its value
//           in words ("Rising, about 12 minutes to 90 degrees"), which is its
//           description too, read when asked: it follows the temperatures,
//           so no change of it is announced.
//   search  the search field of the page shown, when it has one (the Sensors
//           page), at the very end; the page keeps owning what it searches.
//
// Changes animate on the theme's springs (bouncy for Turbo, smooth for the
// chip), or the 0.15 s ease-in-out under Reduce Motion.
#include <QPointer>
#include <QWidget>

#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Views/Components/CoalescedRefresh.h"
#include "BrevantoApp/Views/MainWindow/MainViewPresenter.h"
#include "BrevantoApp/Views/Components/AccessibleButton.h"

class QHBoxLayout;

namespace brevanto {

class BrevantoEngine;
class SearchField;

class TurboToolbarButton : public AccessibleButton {
    Q_OBJECT
public:
    static constexpr int height = 28;
    static constexpr int horizontalPadding = 12;
    static constexpr int glyphSize = 16;
    static constexpr int framesPerSecond = 60;
    // Disabled, the face (fill and hairline) is drawn at this opacity.
    static constexpr double disabledFaceOpacity = 0.45;

    explicit TurboToolbarButton(QWidget* parent = nullptr);

    void setState(const TurboButtonState& state, bool animated = true);
    const TurboButtonState& state() const { return state_; }
    // How far the engaged look is shown now (0 off, 1 on; the spring may pass 1).
    double engagement() const { return engagement_.value(Theme::animationNow()); }
    // The glyph's and title's colour now: the secondary colour turning white
    // as the button engages; the faint symbol colour while disabled.
    QColor inkColor() const;
    // The face while engaged: the orange tint, as deep as the white title needs.
    QColor engagedFace() const;
    void tick() { ticker_.tick(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TurboButtonState state_;
    Theme::AnimatedValue engagement_;
    Theme::FrameTicker ticker_;
};

class ForecastChipView : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 4;
    static constexpr int framesPerSecond = 60;

    explicit ForecastChipView(QWidget* parent = nullptr);

    void setPresentation(const ForecastChipPresentation& presentation, bool animated = true);
    const ForecastChipPresentation& presentation() const { return change_.value(); }
    bool isAnimating() const { return change_.isAnimating(Theme::animationNow()); }
    void tick() { ticker_.tick(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int widthOf(const ForecastChipPresentation& presentation) const;
    void paintChip(QPainter& painter, const ForecastChipPresentation& presentation, double opacity) const;

    Theme::MotionAwareAnimation<ForecastChipPresentation> change_;
    Theme::FrameTicker ticker_;
};

class MainToolbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 48;

    // The engine must outlive the toolbar.
    explicit MainToolbar(BrevantoEngine& engine, QWidget* parent = nullptr);

    TurboToolbarButton* turboButton() const { return turbo_; }
    ForecastChipView* forecastChip() const { return chip_; }
    // Places `field` at the trailing end, in place of the one there; none:
    // no search field. The field becomes a child of the toolbar, which does
    // not delete it: whoever placed it removes and deletes it.
    void setSearchField(SearchField* field);
    SearchField* searchField() const;
    void refresh();

private:
    BrevantoEngine& engine_;
    TurboToolbarButton* turbo_;
    ForecastChipView* chip_;
    QHBoxLayout* trailing_;
    QPointer<QWidget> search_;
    bool refreshed_ = false;
    CoalescedRefresh refreshLater_{this, [this] { refresh(); }};
};

}  // namespace brevanto
