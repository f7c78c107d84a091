#pragma once
// The panel's custom modes: under the caption "Custom Modes", one row per
// mode in the user's order, each a toggle showing the mode's symbol and name,
// the live temperature of the sensor it watches (its display sensor when it
// has one), its speed in percent and, while active, a checkmark on a faint
// plate. Clicking an inactive row engages that mode; clicking the active one
// hands the fans back to the system's automatic control. The section shows
// only while there are modes, all of them, without scrolling.
//
// Rows are updated in place, keyed by the mode's id; a row whose mode leaves
// is hidden and released later, never inside its own click. A mode's symbol
// is drawn from the fixed symbol table and its name as plain text.
#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Views/Components/CoalescedRefresh.h"
#include "BrevantoApp/Views/Components/AccessibleButton.h"
#include "BrevantoShared/CustomMode.h"
#include "Platform/Foundation/Uuid.h"

class QVBoxLayout;

namespace brevanto {

class BrevantoEngine;

class PanelCustomModeRow final : public AccessibleButton {
    Q_OBJECT
public:
    // At and above this (°C, whatever unit is shown) a temperature takes its heat colour.
    static constexpr double thermalThreshold = 72.0;
    static constexpr int horizontalPadding = 10;
    static constexpr int verticalPadding = 7;
    static constexpr int spacing = 8;
    static constexpr int symbolFrame = 18;
    static constexpr double cornerRadius = 6;
    static constexpr int framesPerSecond = 60;

    struct State {
        Uuid id;
        std::string symbol;
        QString name;
        QString temperatureText;               // "—" without a value
        std::optional<double> thermalCelsius;  // set at 72 °C and above: drawn in its heat colour
        QString percentText;                   // "25%"
        bool active = false;
        QString accessibleValue;  // "On" or "Off"
        QString accessibleHint;   // "Minimum 25 percent, 48.5°C"
        bool operator==(const State&) const = default;
    };
    // `temperature` is the engine's value (°C) for the mode's shown sensor.
    static State present(const CustomMode& mode, std::optional<double> temperature,
                         const std::optional<Uuid>& activeCustomModeID, bool fahrenheit, bool precise);

    explicit PanelCustomModeRow(QWidget* parent = nullptr);

    // The first state shows at once; later the active plate fades in or out.
    void apply(const State& state);
    const State& state() const { return state_; }
    // How far the active plate shows now, 0...1.
    double activeProgress() const;
    void tick() { ticker_.tick(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    State state_;
    bool applied_ = false;
    Theme::AnimatedValue active_;
    Theme::FrameTicker ticker_;
};

class PanelCustomModeRows final : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 8;
    static constexpr int rowSpacing = 4;

    // Over the engine, which must outlive the section.
    explicit PanelCustomModeRows(BrevantoEngine& engine, QWidget* parent = nullptr);

    // The rows shown, in order.
    std::vector<PanelCustomModeRow*> rows() const;
    PanelCustomModeRow* row(const Uuid& id) const;
    void refresh() { refresh_.run(); }

private:
    void reload();
    void tapped(const Uuid& id);

    BrevantoEngine& engine_;
    QVBoxLayout* list_;
    std::map<Uuid, PanelCustomModeRow*> rowByID_;
    std::vector<Uuid> order_;
    CoalescedRefresh refresh_;
};

}  // namespace brevanto
