#pragma once
// What every window takes from the engine's settings through its environment
// values: the backdrop scene and the glass frost. A window (or any view)
// bound here shows the engine's choices in every backdrop and glass surface
// below it, and follows each new choice at once.
class QWidget;

namespace brevanto {

class BrevantoEngine;

// Sets the engine's backdrop scene and glass frost on `root` for it and the
// views below it, and keeps them following the settings for as long as `root`
// lives. The engine must outlive `root`.
void followEngineEnvironment(QWidget* root, BrevantoEngine& engine);

}  // namespace brevanto
