#include "Platform/StatusPresenter.h"

#include <mutex>

namespace brevanto::statusbar {
namespace {

struct Slot {
    std::mutex mutex;
    Factory factory;
    int made = 0;
};

Slot& slot() {
    static Slot instance;
    return instance;
}

}  // namespace

std::unique_ptr<StatusPresenter> makeStatusItem() {
    Factory factory;
    {
        std::lock_guard lock(slot().mutex);
        factory = slot().factory;
    }
    if (!factory) return nullptr;
    auto item = factory();
    if (item) {
        std::lock_guard lock(slot().mutex);
        ++slot().made;
    }
    return item;
}

void installFactory(Factory factory) {
    std::lock_guard lock(slot().mutex);
    slot().factory = std::move(factory);
}

int statusItemsMade() {
    std::lock_guard lock(slot().mutex);
    return slot().made;
}

}  // namespace brevanto::statusbar
