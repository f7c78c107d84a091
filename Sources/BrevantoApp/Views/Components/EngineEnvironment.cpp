/*
 * Copies the engine's backdrop scene and glass frost onto a root widget's environment values, then
 * copies each again whenever the engine reports a change to it.
 */
#include "BrevantoApp/Views/Components/EngineEnvironment.h"

#include <QWidget>

#include "BrevantoApp/Engine/BrevantoEngine.h"
#include "BrevantoApp/Theme/EnvironmentValues.h"

namespace brevanto {

void followEngineEnvironment(QWidget* root, BrevantoEngine& engine) {
    const auto scene = [root, &engine] { Theme::EnvironmentValues::setBackdropScene(root, engine.backdropScene()); };
    const auto frost = [root, &engine] { Theme::EnvironmentValues::setGlassFrost(root, engine.glassFrost()); };
    scene();
    frost();
    // Each subscription is bound to `root` as its context object.
    engine.backdropScene.onChange(root, scene);
    engine.glassFrost.onChange(root, frost);
}

}  // namespace brevanto
