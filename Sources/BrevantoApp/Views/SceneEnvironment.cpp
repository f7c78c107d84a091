/*
 * Collapses every schedule() call made before the queued call runs into one call of the refresh
 * callback on a later event-loop turn.
 */
#include "BrevantoApp/Views/SceneEnvironment.h"

namespace brevanto {

void CoalescedRefresh::schedule() {
    if (pending_) return;
    pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            pending_ = false;
            refresh_();
        },
        Qt::QueuedConnection);
}

}  // namespace brevanto
