#pragma once
// The small values through which the engine tells the status item and the
// main window's forecast chip what to show, and the two settings that choose
// the status item's readout and the main readout's temperature.
#include <QObject>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "BrevantoShared/ControlSource.h"
#include "BrevantoShared/JsonCoding.h"

namespace brevanto {

// What the status item shows beside its glyph; stored as its raw value.
class MenuBarReadout {
public:
    enum Value : std::uint8_t { none, controlTemperature, hottestFan, both, hottestSensor };

    constexpr MenuBarReadout(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }       // NOLINT(google-explicit-constructor)
    constexpr Value value() const { return value_; }

    // "none", "controlTemperature", "hottestFan", "both", "hottestSensor".
    std::string_view rawValue() const;
    // "Off", "Temperature", "Fan speed", "Temperature & fan speed", "Hottest Sensor".
    std::string_view displayName() const;
    bool showsTemperature() const;
    bool showsFanSpeed() const;

    // Every case in declaration order (the order of the settings picker).
    static const std::array<MenuBarReadout, 5>& allCases();
    // Exact, case-sensitive match of a raw value.
    static std::optional<MenuBarReadout> fromRaw(std::string_view raw);
    // The raw value as a JSON string; anything else throws DecodingError.
    static MenuBarReadout fromJson(const Json& value);

private:
    Value value_;
};

Json toJson(MenuBarReadout readout);

// Which temperature the main readout shows; stored as its raw value.
class MenuBarTempSource {
public:
    enum Value : std::uint8_t { control, hottest, cpuAverage, cpuPerformance, cpuEfficiency, gpuAverage };

    constexpr MenuBarTempSource(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }          // NOLINT(google-explicit-constructor)
    constexpr Value value() const { return value_; }

    // "control", "hottest", "cpuAverage", "cpuPerformance", "cpuEfficiency", "gpuAverage".
    std::string_view rawValue() const;
    // "Control temperature", "Hottest Sensor", "CPU Core Average", "CPU Performance",
    // "CPU Efficiency", "GPU Average".
    std::string_view displayName() const;
    // The aggregate the readout takes; none for `control`, which follows the
    // engine's control source.
    std::optional<ControlSource> aggregateSource() const;

    static const std::array<MenuBarTempSource, 6>& allCases();
    // Exact, case-sensitive match of a raw value.
    static std::optional<MenuBarTempSource> fromRaw(std::string_view raw);
    static MenuBarTempSource fromJson(const Json& value);

private:
    Value value_;
};

Json toJson(MenuBarTempSource source);

// Everything the status item draws.
struct MenuBarLabelState {
    MenuBarReadout readout = MenuBarReadout::none;
    std::string temperatureText = "--";    // the displayed temperature, or "--"
    std::string fanText = "--";            // the fastest fan's speed as a bare integer, or "--"
    std::string hottestSensorText = "--";  // short name and temperature of the hottest sensor, or "--"
    int spinTier = 0;                      // 0 (still) to 5 (fastest)
    bool animated = true;                  // the glyph may spin

    bool operator==(const MenuBarLabelState&) const = default;
};

// Holds the label state and tells its subscribers of every new one.
class MenuBarLabelModel final : public QObject {
    Q_OBJECT

public:
    explicit MenuBarLabelModel(MenuBarLabelState state = {}, QObject* parent = nullptr)
        : QObject(parent), state_(std::move(state)) {}

    const MenuBarLabelState& state() const { return state_; }

    // Takes `state` when it differs from the current one, and then publishes it.
    void update(const MenuBarLabelState& state);

    // Calls `receive` with the current state at once, then with each new state
    // while `context` lives.
    template <class Receive>
    QMetaObject::Connection subscribe(const QObject* context, Receive&& receive) {
        receive(state_);
        return connect(this, &MenuBarLabelModel::stateChanged, context, std::forward<Receive>(receive));
    }

signals:
    void stateChanged(const brevanto::MenuBarLabelState& state);

private:
    MenuBarLabelState state_;
};

// The main window's forecast chip.
struct ForecastChipState {
    std::string symbolName = "arrow.right";  // "arrow.right", "arrow.down.right" or "arrow.up.right"
    std::string labelWord = "Steady";        // "Steady", "Cooling" or "Rising"
    std::optional<int> etaWholeMinutes;      // minutes until the overheat threshold, when near
    bool etaIsUrgent = false;                // the estimate is short enough to be urgent

    bool operator==(const ForecastChipState&) const = default;
};

}  // namespace brevanto

template <>
struct std::hash<brevanto::MenuBarReadout> {
    std::size_t operator()(brevanto::MenuBarReadout r) const noexcept { return std::hash<int>()(r.value()); }
};

template <>
struct std::hash<brevanto::MenuBarTempSource> {
    std::size_t operator()(brevanto::MenuBarTempSource s) const noexcept { return std::hash<int>()(s.value()); }
};
