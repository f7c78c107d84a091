/*
 * Pins BackdropScene's public surface: the order of allCases with each raw value, display name and
 * summary, the exact-match fromRaw lookup, the budget constants, and how launchArgumentOverride
 * picks a scene from the process arguments. Each case installs its arguments through
 * ScopedProcessArguments, and the last test replaces them directly with setProcessArguments.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BrevantoApp/Theme/BackdropScene.h"
#include "Platform/Foundation/ProcessArguments.h"

namespace brevanto {
namespace {

TEST(BackdropSceneTests, RawValuesNamesSummariesAndOrder) {
    struct Row {
        const char* raw;
        const char* name;
        const char* summary;
    };
    const Row rows[] = {
        {"aurora", "Aurora", "Blue-indigo sweep with a horizon glow"},
        {"space", "Space", "Near-black sky, Milky Way lane, starfield"},
        {"winter", "Winter", "Pale ice, white horizon, drifting frost"},
        {"nebula", "Nebula", "Magenta bloom over violet, with dust"},
        {"abyss", "Abyss", "Deep teal, light shafts, single low light"},
        {"graphite", "Graphite", "Neutral charcoal, no hue"},
    };
    const auto& all = BackdropScene::allCases();
    // Rows follow allCases order, so reordering the scenes fails on the index as well as on the
    // text.
    ASSERT_EQ(all.size(), std::size(rows));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(all[i].rawValue(), rows[i].raw);
        EXPECT_EQ(all[i].displayName(), rows[i].name);
        EXPECT_EQ(all[i].summary(), rows[i].summary);
        // fromRaw must map every raw value back to the case at the same index.
        EXPECT_EQ(BackdropScene::fromRaw(rows[i].raw), all[i]);
    }
    // Matching is case-sensitive, so a display name is not a raw value, and an empty string maps
    // to nothing.
    EXPECT_FALSE(BackdropScene::fromRaw("Space"));
    EXPECT_FALSE(BackdropScene::fromRaw(""));
}

TEST(BackdropSceneTests, BudgetConstants) {
    // These literals are the limits that BackdropSceneDataTests holds every scene against.
    EXPECT_EQ(BackdropScene::lightLuminanceFloor, 0.45);
    EXPECT_EQ(BackdropScene::darkLuminanceCeiling, 0.1);
    EXPECT_EQ(BackdropScene::panelSeparationFloor, 1.01);
    EXPECT_EQ(BackdropScene::maxLayers, 8);
    EXPECT_EQ(BackdropScene::maxSpeckleLayers, 2);
    EXPECT_EQ(BackdropScene::maxBlurredLayers, 1);
    EXPECT_EQ(BackdropScene::maxTotalSpecks, 700);
}

TEST(BackdropSceneTests, LaunchArgumentOverrideTakesTheFirstMatchExactly) {
    struct Case {
        std::vector<std::string> arguments;
        std::optional<BackdropScene> expected;
    };
    // Only the exact form --backdrop=<raw> counts; a space-separated value, a trailing space, an
    // empty value or a wrong case all give nullopt.
    const Case cases[] = {
        {{"/bin/brevanto"}, std::nullopt},
        {{"/bin/brevanto", "--backdrop=space"}, BackdropScene::space},
        {{"/bin/brevanto", "--preview-panel", "--backdrop=graphite"}, BackdropScene::graphite},
        {{"/bin/brevanto", "--backdrop=Space"}, std::nullopt},
        {{"/bin/brevanto", "--backdrop="}, std::nullopt},
        {{"/bin/brevanto", "--backdrop=lagoon"}, std::nullopt},
        {{"/bin/brevanto", "--backdrop", "space"}, std::nullopt},
        {{"/bin/brevanto", "--backdrop=space "}, std::nullopt},
        // The first match decides, even when a later one would be valid.
        {{"/bin/brevanto", "--backdrop=lagoon", "--backdrop=abyss"}, std::nullopt},
        {{"/bin/brevanto", "--backdrop=nebula", "--backdrop=abyss"}, BackdropScene::nebula},
        // The executable path is an argument like any other.
        {{"--backdrop=winter"}, BackdropScene::winter},
    };
    for (const auto& c : cases) {
        ScopedProcessArguments arguments(c.arguments);
        // Failures are labelled with the case's last argument.
        EXPECT_EQ(BackdropScene::launchArgumentOverride(), c.expected) << c.arguments.back();
    }
}

TEST(BackdropSceneTests, LaunchArgumentOverrideIsReadOnEveryCall) {
    ScopedProcessArguments first({"/bin/brevanto", "--backdrop=abyss"});
    EXPECT_EQ(BackdropScene::launchArgumentOverride(), BackdropScene::abyss);
    // Replacing the arguments without a new scope must change the answer, so the override is not
    // cached from the first call.
    setProcessArguments(1, std::vector<const char*>{"/bin/brevanto"}.data());
    EXPECT_EQ(BackdropScene::launchArgumentOverride(), std::nullopt);
}

}  // namespace
}  // namespace brevanto
