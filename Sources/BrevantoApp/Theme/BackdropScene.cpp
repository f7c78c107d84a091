/*
 * Maps each scene value to its identifier, display name and summary, lists the scenes in enum
 * order, and reads the scene named by the "--backdrop=" launch argument.
 */
#include "BrevantoApp/Theme/BackdropScene.h"

#include <string>

#include "Platform/Foundation/ProcessArguments.h"
#include "Platform/Foundation/RawValue.h"

namespace brevanto {

std::string_view BackdropScene::rawValue() const {
    switch (value_) {
        case aurora: return "aurora";
        case space: return "space";
        case winter: return "winter";
        case nebula: return "nebula";
        case abyss: return "abyss";
        case graphite: return "graphite";
    }
    // Reached only for a value outside the enum, since every case returns.
    return "";
}

std::string_view BackdropScene::displayName() const {
    switch (value_) {
        case aurora: return "Aurora";
        case space: return "Space";
        case winter: return "Winter";
        case nebula: return "Nebula";
        case abyss: return "Abyss";
        case graphite: return "Graphite";
    }
    return "";
}

std::string_view BackdropScene::summary() const {
    switch (value_) {
        case aurora: return "Blue-indigo sweep with a horizon glow";
        case space: return "Near-black sky, Milky Way lane, starfield";
        case winter: return "Pale ice, white horizon, drifting frost";
        case nebula: return "Magenta bloom over violet, with dust";
        case abyss: return "Deep teal, light shafts, single low light";
        case graphite: return "Neutral charcoal, no hue";
    }
    return "";
}

const std::array<BackdropScene, 6>& BackdropScene::allCases() {
    // Enum order, which writeBackdropRenders follows when naming and returning files.
    static const std::array<BackdropScene, 6> cases{aurora, space, winter, nebula, abyss, graphite};
    return cases;
}

std::optional<BackdropScene> BackdropScene::fromRaw(std::string_view raw) {
    return caseWithRawValue<BackdropScene>(raw);
}

std::optional<BackdropScene> BackdropScene::launchArgumentOverride() {
    constexpr std::string_view prefix = "--backdrop=";
    for (const std::string& argument : processArguments()) {
        // substr drops the prefix's 11 characters, so "--backdrop=winter" passes "winter" to
        // fromRaw.
        if (argument.starts_with(prefix)) return fromRaw(std::string_view(argument).substr(prefix.size()));
    }
    return std::nullopt;
}

}  // namespace brevanto
