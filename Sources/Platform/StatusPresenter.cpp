/*
 * Holds one process-wide presenter factory and a count of the items it produced, both behind a
 * single mutex that is held only long enough to read or change them.
 */
#include "Platform/StatusPresenter.h"

#include <mutex>

namespace brevanto::statusbar {
namespace {

struct Slot {
    std::mutex mutex;
    Factory factory;
    int made = 0;
};

Slot& presenterSlot() {
    static Slot instance;
    return instance;
}

}  // namespace

std::unique_ptr<StatusPresenter> makeStatusItem() {
    Factory factory;
    {
        // The factory is copied under the lock and called outside it, so a factory may itself call
        // installFactory or statusItemsMade without deadlocking.
        std::lock_guard lock(presenterSlot().mutex);
        factory = presenterSlot().factory;
    }
    if (!factory) return nullptr;
    auto item = factory();
    if (item) {
        std::lock_guard lock(presenterSlot().mutex);
        ++presenterSlot().made;
    }
    return item;
}

void installFactory(Factory factory) {
    std::lock_guard lock(presenterSlot().mutex);
    presenterSlot().factory = std::move(factory);
}

int statusItemsMade() {
    std::lock_guard lock(presenterSlot().mutex);
    return presenterSlot().made;
}

}  // namespace brevanto::statusbar
