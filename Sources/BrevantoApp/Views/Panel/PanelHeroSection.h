#pragma once
// The panel's hero: the displayed temperature as a large figure coloured by
// its heat (a reading 12 °C hotter at the top of the figure), its unit, and a
// caption naming the reading's source and what drives the fans; then, pushed
// to the trailing edge, one small meter per fan. The figure is a button that
// opens the main window on Sensors, the meters one that opens it on the
// Dashboard. The figure rolls only when the shown value changes.
//
// The caption shows whole in every state the panel can show: on one line,
// scaled down a little where the meters leave it short of room, else on two
// lines at full size. The hero keeps room for the longest caption its source
// can have, so choosing a mode in the panel never moves what lies below.
//
// Each button keeps its focus ring clear of what it shows, as the panel's
// other buttons do: the ring runs along the edge of the button's face, which
// lies `ringRoom` points outside the figure and its caption (or the meters)
// on every side; the hover wash fills that face, so what the button shows
// sits on its plate with even room all round. The figure's face follows what
// shows: as wide as the figure or the caption shown, whichever is wider (the
// button itself keeps the width of the longest caption), and from the top of
// the figure's digits, not of its taller line.
//
// The presenter turns the engine's state into texts; the widget applies them
// once per event-loop turn after a change, and updates the meters in place
// (a fan that leaves has its meter hidden and released later). The buttons
// only ask; the panel opens the window.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <map>
#include <optional>
#include <span>
#include <string>

#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Views/Components/CoalescedRefresh.h"
#include "BrevantoApp/Views/Components/AccessibleButton.h"
#include "BrevantoShared/SensorModels.h"

class QHBoxLayout;

namespace brevanto {

class BrevantoEngine;
class CCHoverLighten;
class FanFlowMeter;

// The figure, its unit and caption as one button.
class PanelTemperatureButton final : public AccessibleButton {
    Q_OBJECT
public:
    static constexpr int figurePixels = 30;
    static constexpr double minimumScale = 0.55;
    // The caption shrinks to this share of its size on one line, no further.
    static constexpr double minimumCaptionScale = 0.85;
    static constexpr int maximumCaptionLines = 2;
    // The figure rolls on nearly every pass of the loop (a tenth of a degree
    // is enough); 30 frames a second keep the roll smooth at half the cost of
    // repainting the hero over the backdrop.
    static constexpr int framesPerSecond = 30;

    explicit PanelTemperatureButton(QWidget* parent = nullptr);

    // `number` rolls to its new text when `rollKey` changes; `celsius` colours
    // it (none: the primary colour).
    void setReadout(const QString& number, double rollKey, const QString& unit, const QString& caption,
              std::optional<double> celsius);
    // The captions the button keeps room for, besides the one it shows: its
    // height is that of the longest, so a change of caption moves nothing.
    void setCaptionsToHold(const QStringList& captions);
    const QString& number() const { return readout_.text(); }
    const QString& unit() const { return unit_; }
    const QString& caption() const { return caption_; }
    bool isRolling() const;
    void tick() { ticker_.tick(); }
    // Where the figure, unit and caption are drawn: inside the room kept for
    // the focus ring.
    QRect labelRect() const;
    // The share of the full figure size drawn in the present width.
    double figureScale() const;
    // Where the unit starts, from the figure's leading edge: after the figure,
    // whose digits keep one advance, so a new reading with as many digits
    // leaves the unit in place.
    double unitLeft() const;
    // The caption as drawn in the present width: its lines, and the share of
    // its full size they are drawn at.
    struct CaptionLayout {
        QStringList lines;
        double scale = 1;
        bool elided = false;
    };
    CaptionLayout captionLayout() const;
    // Whether the caption is cut short in the present width; its tooltip then
    // holds the whole caption.
    bool isCaptionElided() const;
    // What the hover wash fills and the focus ring runs along: the figure,
    // its unit and the caption as drawn, `PanelHeroSection::ringRoom` clear
    // of them on every side.
    QRect faceRect() const;
    // The wash behind the face (the button's sibling); none without a parent.
    CCHoverLighten* hoverWash() const { return wash_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The caption's lines follow the width: one, or two where it is narrow.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    double naturalWidth() const;
    void updateCaptionTip();
    CaptionLayout captionLayout(double width) const;
    // The lines kept for the caption in `width`: one while every caption held
    // fits on one line at the smallest scale, else two.
    int captionLineCount(double width) const;
    double captionHeight(int lines) const;
    // The width of the figure with its unit, or of the widest caption line
    // drawn, whichever is wider.
    double contentWidth() const;
    // The wash follows the face.
    void updateFace();

    Theme::NumericReadout readout_;
    QString unit_;
    QString caption_;
    QStringList captionsToHold_;
    std::optional<double> celsius_;
    Theme::FrameTicker ticker_;
    CCHoverLighten* wash_ = nullptr;
};

class PanelHeroSection final : public QWidget {
    Q_OBJECT
public:
    static constexpr int padding = 16;
    static constexpr int spacing = 12;
    // Between a hero button's edge, where its focus ring runs, and what it
    // shows: the ring's 2 points and 4 clear, as the mode tabs keep above and
    // below their labels.
    static constexpr int ringRoom = 6;

    struct Input {
        double displayedTemperature = 0;   // °C; 0 or below: no reading
        double heroDisplayTemperature = 0;  // the figure as shown, in the display unit
        bool fahrenheit = false;
        bool precise = true;
        std::string sourceLabel;    // "Hottest", "CPU P", ...
        std::string drivingStatus;  // "Balanced curve", ...
        std::span<const FanStatus> sortedFans;
    };
    struct Presentation {
        QString number;  // the bare number, or "--"
        double rollKey = 0;
        QString unit;     // "°C" or "°F"
        QString caption;  // source · driving status
        // Every caption the panel can show with this source, the one shown
        // included (a profile's own name as the driving status aside).
        QStringList captionsWithSource;
        std::optional<double> celsius;  // the reading that colours the figure
        QString temperatureAccessibilityValue;  // "72.5 degrees Celsius, Hottest · Balanced curve"
        bool showsMeters = false;
        QString metersAccessibilityValue;  // "Left Fan 2400 RPM, Right Fan 2412 RPM"
        bool operator==(const Presentation&) const = default;
    };
    static Presentation present(const Input& input);

    // Over the engine, which must outlive the section.
    PanelHeroSection(BrevantoEngine& engine, QWidget* parent = nullptr);

    const Presentation& presentation() const { return presentation_; }
    PanelTemperatureButton* temperatureButton() const { return temperature_; }
    AccessibleButton* metersButton() const { return meters_; }
    // The meters shown, by fan id.
    const std::map<int, FanFlowMeter*>& meters() const { return meterByID_; }
    // Reads the engine now and shows the result.
    void refresh() { refresh_.run(); }

signals:
    // The figure was pressed: the main window on Sensors.
    void openSensorsRequested();
    // The meters were pressed: the main window on the Dashboard.
    void openDashboardRequested();

private:
    void reload();
    void updateMeters(std::span<const FanStatus> sortedFans);

    BrevantoEngine& engine_;
    Presentation presentation_;
    PanelTemperatureButton* temperature_;
    AccessibleButton* meters_;
    QHBoxLayout* meterRow_;
    std::map<int, FanFlowMeter*> meterByID_;
    CoalescedRefresh refresh_;
};

}  // namespace brevanto
