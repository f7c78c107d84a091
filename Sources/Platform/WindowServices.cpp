#include "Platform/WindowServices.h"

#include <QVariant>
#include <QWindow>

#include "Platform/BackendSlot.h"

namespace brevanto {

namespace {

// Where a window keeps its values (dynamic properties live as long as the window).
constexpr const char* kLevelProperty = "brevanto.windowLevel";
constexpr const char* kBehaviorProperty = "brevanto.collectionBehavior";

BackendSlot<WindowServices, WindowServices>& windowServicesSlot() {
    static BackendSlot<WindowServices, WindowServices> slot;
    return slot;
}

}  // namespace

int WindowServices::level(const QWindow& window) {
    const QVariant stored = window.property(kLevelProperty);
    return stored.isValid() ? stored.toInt() : WindowLevel::normal;
}

WindowCollectionBehavior::Bits WindowServices::collectionBehavior(const QWindow& window) {
    const QVariant stored = window.property(kBehaviorProperty);
    return stored.isValid() ? stored.toULongLong() : 0;
}

void WindowServices::setLevel(QWindow& window, int level) {
    window.setProperty(kLevelProperty, level);
    // Qt knows two levels: above the ordinary windows, or among them. Every
    // other flag of the window stays as it was.
    const bool above = level > WindowLevel::normal;
    if (window.flags().testFlag(Qt::WindowStaysOnTopHint) != above) window.setFlag(Qt::WindowStaysOnTopHint, above);
}

void WindowServices::setCollectionBehavior(QWindow& window, WindowCollectionBehavior::Bits behavior) {
    window.setProperty(kBehaviorProperty, QVariant::fromValue<qulonglong>(behavior));
}

namespace windowservices {

std::shared_ptr<WindowServices> backend() { return windowServicesSlot().get(); }

void installBackend(std::shared_ptr<WindowServices> backend) { windowServicesSlot().install(std::move(backend)); }

}  // namespace windowservices

}  // namespace brevanto
