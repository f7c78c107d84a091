#pragma once
// The panel's custom modes: under the caption "Custom Modes", one row per
// mode in the user's order, each a toggle showing the mode's symbol and name,
// the live temperature of the sensor it watches (its display sensor when it
// has one), its speed in percent and, while active, a checkmark on a faint
// plate. Clicking an inactive row engages that mode; clicking the active one
// hands the fans back to the system's automatic control. The section shows
// only while there are modes. Up to `shownRows` rows stand in full; a longer
// list scrolls within that height (wheel, bar, Up and Down), so a stored file
// with thousands of modes cannot make the panel build a row for each: row
// widgets exist only for the rows in sight. When the panel opens, the active
// mode's row is scrolled into sight.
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
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Views/Components/CoalescedRefresh.h"
#include "BrevantoApp/Views/Components/AccessibleButton.h"
#include "BrevantoShared/CustomMode.h"
#include "Platform/Foundation/Uuid.h"

class QScrollArea;

namespace brevanto {

class BrevantoEngine;
class LazyRows;

class PanelCustomModeRow final : public AccessibleButton {
    Q_OBJECT
public:
    // At and above this (°C, whatever unit is shown) a temperature takes its heat colour.
    static constexpr double thermalThreshold = 72.0;
    // The dimmest ground of a temperature in its heat colour, which it is
    // held to: the rows lie on the panel's bare backdrop, 0.47 in luminance
    // at the dimmest over every scene, 0.44 under an engaged row's plate; a
    // grey a little dimmer still.
    static constexpr Theme::Rgb dimmestLightGround{0.6863, 0.6863, 0.6863, 1};
    // Its palest ground in the dark appearance: 0.14 in luminance at the
    // palest over every scene, under an engaged row's plate; a grey a little
    // paler still.
    static constexpr Theme::Rgb palestDarkGround{0.4196, 0.4196, 0.4196, 1};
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
        QString spokenSpeed;      // "Minimum 25 percent": the hint without its reading
        QString accessibleHint;   // "Minimum 25 percent, 48.5°C"
        bool operator==(const State&) const = default;
    };
    // `temperature` is the engine's value (°C) for the mode's shown sensor.
    static State present(const CustomMode& mode, std::optional<double> temperature,
                         const std::optional<Uuid>& activeCustomModeID, bool fahrenheit, bool precise);

    explicit PanelCustomModeRow(QWidget* parent = nullptr);

    // The first state shows at once, as does the state of another mode (a
    // row scrolled out and reused); later the active plate fades in or out.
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
    // Rows in sight at most; more modes scroll.
    static constexpr int shownRows = 8;

    // Over the engine, which must outlive the section.
    explicit PanelCustomModeRows(BrevantoEngine& engine, QWidget* parent = nullptr);

    // The rows that exist now (those in sight), in order.
    std::vector<PanelCustomModeRow*> rows() const;
    // The row of a mode while it is in sight.
    PanelCustomModeRow* row(const Uuid& id) const;
    // The modes listed (each id once).
    std::size_t count() const { return ids_.size(); }
    QScrollArea* scrollArea() const { return scroll_; }
    // Scrolls the list so the row of `id` is in sight.
    void scrollTo(const Uuid& id);
    void refresh() { refresh_.run(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reload();
    void bind(PanelCustomModeRow& row, std::size_t index);
    void tapped(const Uuid& id);

    BrevantoEngine& engine_;
    QScrollArea* scroll_;
    LazyRows* list_;
    // The listed ids (the first of a repeated id) and where each stands in the engine's list.
    std::vector<Uuid> ids_;
    std::vector<std::size_t> positions_;
    bool modesChanged_ = true;
    bool revealedActive_ = false;
    CoalescedRefresh refresh_;
};

}  // namespace brevanto
