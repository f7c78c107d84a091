/*
 * Records each register or unregister call before throwing any set failure, so a failed call is
 * still listed and leaves the status unchanged.
 */
#include "Simulated/SimulatedLoginItem.h"

namespace brevanto::sim {

void SimulatedLoginItem::registerItem() {
    calls_.push_back(Call::registerItem);
    if (registerFailure_) throw *registerFailure_;
    status_ = LoginItemStatus::enabled;
}

void SimulatedLoginItem::unregisterItem() {
    calls_.push_back(Call::unregisterItem);
    if (unregisterFailure_) throw *unregisterFailure_;
    status_ = LoginItemStatus::notRegistered;
}

}  // namespace brevanto::sim
