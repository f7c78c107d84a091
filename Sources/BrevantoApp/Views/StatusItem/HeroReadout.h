#pragma once
// The panel's hero readout: the displayed temperature as a large figure
// coloured by its heat, its unit, and a caption naming the reading's source
// and what drives the fans. The presenter turns the engine's state into
// texts; the widget draws them and follows the engine, one refresh per
// event-loop turn. Clicking the figure opens the main window on Sensors.
#include <QWidget>

#include <functional>
#include <optional>

#include "BrevantoApp/Views/Components/CoalescedRefresh.h"
#include "BrevantoApp/Views/SceneEnvironment.h"
#include "BrevantoApp/Views/StatusItem/PanelContent.h"

namespace brevanto {

struct HeroReadout {
    QString number;              // the bare number, or "--" without a reading
    QString unit;                // "°C" or "°F"
    QString caption;             // source label · driving status
    QString accessibilityValue;  // "72.5 degrees Celsius, Hottest · Balanced curve"
    std::optional<double> celsius;  // the reading that colours the figure; none without one

    bool operator==(const HeroReadout&) const = default;

    static HeroReadout from(const BrevantoEngine& engine);
};

class HeroReadoutView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 360;

    HeroReadoutView(SceneEnvironment environment, std::optional<MenuBarPanelBridge> bridge, QWidget* parent = nullptr);

    const HeroReadout& readout() const { return readout_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refresh();
    // Writes "sensors" and opens the main window: through the bridge in the
    // popover, else through the application's own action.
    void openSensors();

    SceneEnvironment environment_;
    std::optional<MenuBarPanelBridge> bridge_;
    HeroReadout readout_;
    CoalescedRefresh refresh_;
    // The focus ring shows only when the keyboard brought the focus.
    bool focusRing_ = false;
};

}  // namespace brevanto
