/*
 * Holds every built-in scene's data to the limits BackdropScene publishes: counts of layers,
 * speckle layers, blurred layers and specks, and opaque sweep stops that are bright enough in
 * light, dark enough in dark and set apart from the card colour. It also pins each scene's layer
 * kinds and order through the variant index. A few literal inks and parameters are spot-checked,
 * so edits to scene data show up here.
 */
#include <gtest/gtest.h>

#include <set>

#include "BrevantoApp/Theme/BackdropScene.h"
#include "ThemeTestSupport.h"

namespace brevanto {
namespace {

using Theme::test::colorNear;

// Every built-in scene keeps the published budget.
TEST(BackdropSceneDataTests, EverySceneKeepsTheBudget) {
    // Reference luminances of the light and dark card; every sweep stop must differ from them by
    // at least panelSeparationFloor.
    const double cardLight = Theme::relativeLuminance(0.993, 0.985, 0.967);
    const double cardDark = Theme::relativeLuminance(0.16, 0.16, 0.171);
    std::set<std::uint64_t> seeds;
    int speckleLayersSeen = 0;
    for (BackdropScene scene : BackdropScene::allCases()) {
        SCOPED_TRACE(std::string(scene.rawValue()));
        const auto layers = scene.layers();
        EXPECT_LE(int(layers.size()), BackdropScene::maxLayers);
        int speckleLayers = 0, blurred = 0, specks = 0;
        for (const auto& layer : layers) {
            if (const auto* s = std::get_if<BackdropSpeckles>(&layer)) {
                ++speckleLayers;
                ++speckleLayersSeen;
                // Only speckle layers count toward the blur budget here, and only when their blur
                // is positive.
                blurred += s->blur > 0 ? 1 : 0;
                specks += s->count;
                EXPECT_LE(s->radiusLower, s->radiusUpper);
                seeds.insert(s->seed);
            }
        }
        EXPECT_LE(speckleLayers, BackdropScene::maxSpeckleLayers);
        EXPECT_LE(blurred, BackdropScene::maxBlurredLayers);
        EXPECT_LE(specks, BackdropScene::maxTotalSpecks);

        const BackdropSweep sweep = scene.sweep();
        for (const BackdropInk& stop : {sweep.top, sweep.middle, sweep.bottom}) {
            EXPECT_EQ(stop.light.a, 1.0);
            EXPECT_EQ(stop.dark.a, 1.0);
            const double light = Theme::relativeLuminance(stop.light);
            const double dark = Theme::relativeLuminance(stop.dark);
            EXPECT_GE(light, BackdropScene::lightLuminanceFloor);
            EXPECT_LE(dark, BackdropScene::darkLuminanceCeiling);
            EXPECT_GE(Theme::contrastRatio(light, cardLight), BackdropScene::panelSeparationFloor);
            EXPECT_GE(Theme::contrastRatio(dark, cardDark), BackdropScene::panelSeparationFloor);
        }
        // Aurora alone has no vignette; every other scene must have one.
        EXPECT_EQ(scene.vignette().has_value(), scene != BackdropScene::aurora);
    }
    // Every speckle layer has a seed of its own.
    EXPECT_EQ(speckleLayersSeen, 8);
    // Per scene the speckle layers number 1, 2, 2, 1, 1 and 1, for a total of 8, so eight distinct
    // seeds mean no seed is shared.
    EXPECT_EQ(seeds.size(), 8u);
}

TEST(BackdropSceneDataTests, LayerKindsAndOrder) {
    const auto kinds = [](BackdropScene s) {
        std::string out;
        // Variant indices 0, 1 and 2 map to G, B and S. Nebula's "GGBSG" therefore puts a
        // BackdropBand at index 2, and space's "GGBSSGG" puts a BackdropSpeckles at index 4, which
        // the next test relies on.
        for (const auto& layer : s.layers()) out += "GBS"[layer.index()];
        return out;
    };
    EXPECT_EQ(kinds(BackdropScene::aurora), "GSGG");
    EXPECT_EQ(kinds(BackdropScene::space), "GGBSSGG");
    EXPECT_EQ(kinds(BackdropScene::winter), "GGBSSG");
    EXPECT_EQ(kinds(BackdropScene::nebula), "GGBSG");
    EXPECT_EQ(kinds(BackdropScene::abyss), "BBSG");
    EXPECT_EQ(kinds(BackdropScene::graphite), "GBSGG");
}

TEST(BackdropSceneDataTests, InksResolvePerAppearance) {
    const auto band = std::get<BackdropBand>(BackdropScene(BackdropScene::nebula).layers()[2]);
    // resolve(false) gives the light ink and resolve(true) the dark one.
    EXPECT_TRUE(colorNear(band.ink.color().resolve(false), 0.4, 0.353, 0.494, 0.14));
    EXPECT_TRUE(colorNear(band.ink.color().resolve(true), 0.031, 0.008, 0.055, 0.55));
    const auto space = BackdropScene(BackdropScene::space).layers();
    const auto soft = std::get<BackdropSpeckles>(space[4]);
    EXPECT_EQ(soft.seed, 0x5EED0002u);
    EXPECT_EQ(soft.count, 54);
    EXPECT_DOUBLE_EQ(soft.blur, 0.7);
    EXPECT_EQ(BackdropScene(BackdropScene::graphite).vignette()->fadeStart, 0.5);
    EXPECT_EQ(BackdropScene(BackdropScene::winter).sweep().middleLocation, 0.42);
}

}  // namespace
}  // namespace brevanto
