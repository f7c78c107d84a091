#include "Platform/WindowServices.h"

#include <QEvent>
#include <QPointer>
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

// Watches one window for what changes whether it can be seen: shown or
// hidden, minimised or restored, exposed or not.
class OcclusionWatch final : public QObject {
public:
    OcclusionWatch(QWindow& window, std::function<void()> changed) : changed_(std::move(changed)) {
        window.installEventFilter(this);
        QObject::connect(&window, &QWindow::visibleChanged, this, [this] { changed_(); });
        QObject::connect(&window, &QWindow::windowStateChanged, this, [this] { changed_(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Expose) changed_();
        return false;
    }

private:
    std::function<void()> changed_;
};

}  // namespace

struct WindowServices::Observer {
    QPointer<QWindow> window;
    std::function<void()> handler;
    std::unique_ptr<OcclusionWatch> watch;
};

WindowServices::WindowServices() = default;

WindowServices::~WindowServices() { *alive_ = false; }

bool WindowServices::isOccludedVisible(const QWindow& window) const {
    return window.isVisible() && !window.windowStates().testFlag(Qt::WindowMinimized) && window.isExposed();
}

WindowServices::OcclusionObserver WindowServices::addOcclusionObserver(QWindow& window,
                                                                       std::function<void()> handler) {
    const OcclusionObserver id = nextObserver_++;
    auto observer = std::make_unique<Observer>();
    observer->window = &window;
    observer->handler = std::move(handler);
    observer->watch = std::make_unique<OcclusionWatch>(window, [this, &window] { occlusionMayHaveChanged(window); });
    observers_.emplace(id, std::move(observer));
    return id;
}

void WindowServices::removeOcclusionObserver(OcclusionObserver observer) { observers_.erase(observer); }

void WindowServices::occlusionMayHaveChanged(QWindow& window) {
    for (const auto& [id, observer] : observers_) {
        if (observer->window != &window) continue;
        // Delivered later, and only while this backend keeps the observer.
        QMetaObject::invokeMethod(
            &window,
            [this, alive = std::weak_ptr<bool>(alive_), id = id] {
                if (alive.expired()) return;
                const auto found = observers_.find(id);
                if (found == observers_.end() || !found->second->window) return;
                // The handler may remove observers: run a copy.
                const std::function<void()> handler = found->second->handler;
                handler();
            },
            Qt::QueuedConnection);
    }
}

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
