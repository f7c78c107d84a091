// The cooldown's state.
#include "BrevantoApp/Engine/BrevantoEngine.h"

namespace brevanto {

// Ends a running cooldown without touching turbo: its timer is stopped, and a
// timer already waking finds its generation outdated and does nothing.
void BrevantoEngine::clearCooldownState() {
    if (const std::optional<TaskHandle>& task = cooldownTask()) {
        task->cancel();
        cooldownTask.assign(std::nullopt);
    }
    cooldownEndDate.assign(std::nullopt);
    cooldownGeneration.assign(cooldownGeneration() + 1);
}

}  // namespace brevanto
