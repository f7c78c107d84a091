#include "BrevantoApp/Views/Components/FloatingWindowConfigurator.h"

#include <QEvent>
#include <QWindow>

namespace brevanto {

FloatingWindowConfigurator::FloatingWindowConfigurator(QWidget* parent) : QWidget(parent) {
    // Present in the window's content, yet taking no room and no input.
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void FloatingWindowConfigurator::configure(QWidget* window) {
    if (window == nullptr) return;
    // The platform window exists once its widget is on its way to the screen;
    // winId() makes it now if not.
    (void)window->winId();
    QWindow* handle = window->windowHandle();
    if (handle == nullptr) return;
    const auto services = windowservices::backend();
    services->setLevel(*handle, WindowLevel::floating);
    services->setCollectionBehavior(*handle, WindowServices::collectionBehavior(*handle) | addedBehavior);
    // The widget keeps the flags its platform window now has, so that its own
    // later flag changes start from them.
    if (window->windowFlags() != handle->flags()) window->overrideWindowFlags(handle->flags());
}

bool FloatingWindowConfigurator::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // On screen in a window: when that window is shown, or when the
    // configurator is moved into a window already on screen.
    if (event->type() == QEvent::Show || (event->type() == QEvent::ParentChange && isVisible())) {
        QWidget* top = window();
        if (top != this) configure(top);
    }
    return handled;
}

}  // namespace brevanto
