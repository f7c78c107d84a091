#pragma once
// The backdrop scene drawn behind every panel: its identifiers, names and
// summaries, the "--backdrop=" launch-argument override, the budget every
// built-in scene keeps, and the scene's drawing data.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "BrevantoApp/Theme/BackdropLayers.h"

namespace brevanto {

class BackdropScene {
public:
    enum Value : std::uint8_t { aurora, space, winter, nebula, abyss, graphite };

    constexpr BackdropScene(Value value) : value_(value) {}  // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return value_; }      // NOLINT(google-explicit-constructor)
    constexpr Value value() const { return value_; }

    // "aurora", "space", "winter", "nebula", "abyss", "graphite".
    std::string_view rawValue() const;
    // "Aurora", "Space", "Winter", "Nebula", "Abyss", "Graphite".
    std::string_view displayName() const;
    // One line describing the scene, shown by the backdrop picker.
    std::string_view summary() const;

    static const std::array<BackdropScene, 6>& allCases();
    // Exact, case-sensitive match of a raw value.
    static std::optional<BackdropScene> fromRaw(std::string_view raw);

    // The scene named by the first process argument that starts with
    // "--backdrop="; none when there is no such argument or its value is not a
    // raw value (a later argument is not consulted). Read afresh on every call.
    static std::optional<BackdropScene> launchArgumentOverride();

    // The scene's drawing data: the base gradient, the layers over it in
    // drawing order, and the edge darkening (`aurora` has none).
    BackdropSweep sweep() const;
    std::vector<BackdropLayer> layers() const;
    std::optional<BackdropVignette> vignette() const;

    // The budget: limits every built-in scene's drawing data keeps. Relative
    // luminance and contrast ratio are those of WCAG 2.
    // Every stop of the light-appearance sweep is at least this bright...
    static constexpr double lightLuminanceFloor = 0.45;
    // ...and every stop of the dark-appearance sweep at most this bright.
    static constexpr double darkLuminanceCeiling = 0.1;
    // The card background keeps at least this contrast against every sweep stop.
    static constexpr double panelSeparationFloor = 1.01;
    static constexpr int maxLayers = 8;
    static constexpr int maxSpeckleLayers = 2;
    // Speckle layers with a blur above 0.
    static constexpr int maxBlurredLayers = 1;
    // Specks of all speckle layers together.
    static constexpr int maxTotalSpecks = 700;

private:
    Value value_;
};

}  // namespace brevanto

template <>
struct std::hash<brevanto::BackdropScene> {
    std::size_t operator()(brevanto::BackdropScene s) const noexcept { return std::hash<int>()(s.value()); }
};
