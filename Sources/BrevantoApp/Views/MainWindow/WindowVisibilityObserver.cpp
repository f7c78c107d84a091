/*
 * Watches the platform window this widget sits in and passes whether it can be seen to a callback,
 * only when that value changes. Show and parent-change events queue movedToWindow, which drops any
 * old registration with the window services, reports at once and registers a callback that reports
 * again on each occlusion notice. report compares against the last value, so repeated notices are
 * swallowed. The destructor unregisters and then reports true unconditionally.
 */
#include "BrevantoApp/Views/MainWindow/WindowVisibilityObserver.h"

#include <QEvent>
#include <QWindow>

namespace brevanto {

WindowVisibilityObserver::WindowVisibilityObserver(OnChange onChange, QWidget* parent)
    : QWidget(parent), onChange_(std::move(onChange)) {
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

WindowVisibilityObserver::~WindowVisibilityObserver() {
    // Unregistered first, so no occlusion notice can reach report during or after the final call
    // below.
    if (observation_ && services_) services_->removeOcclusionObserver(*observation_);
    if (onChange_) onChange_(true);
}

bool WindowVisibilityObserver::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        // The platform window settles once the show is done.
        QMetaObject::invokeMethod(this, &WindowVisibilityObserver::movedToWindow, Qt::QueuedConnection);
    }
    return handled;
}

void WindowVisibilityObserver::movedToWindow() {
    // A widget that is itself a top-level window (window() returns this) watches nothing and
    // counts as in no window.
    QWindow* window = this->window() != this ? this->window()->windowHandle() : nullptr;
    // Same window and still registered, as on a show after a hide: it only reports again and keeps
    // its registration.
    if (window == window_ && observation_) {
        report();
        return;
    }
    if (observation_ && services_) services_->removeOcclusionObserver(*observation_);
    observation_.reset();
    window_ = window;
    if (!window) return;
    services_ = windowservices::backend();
    report();
    // The QPointer makes a notice arriving after this widget is gone do nothing.
    observation_ = services_->addOcclusionObserver(*window, [self = QPointer<WindowVisibilityObserver>(this)] {
        if (self && self->window_) self->report();
    });
}

void WindowVisibilityObserver::report() {
    if (!window_ || !services_) return;
    const bool visible = services_->isOccludedVisible(*window_);
    // Before the first report reported_ is empty, so the first value always reaches onChange_.
    if (reported_ == visible) return;
    reported_ = visible;
    if (onChange_) onChange_(visible);
}

}  // namespace brevanto
