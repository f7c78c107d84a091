/*
 * Keeps the process's appearance backend in one function-local slot. Implements the desktop
 * backend, which reads the application palette and relays palette-change events as changed(), and
 * the settable backend used by tests. The desktop backend needs a GUI application. Without one it
 * answers light with no accent.
 */
#include "Platform/Appearance.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QThread>
#include <utility>

#include "Platform/ObservedBackendSlot.h"

namespace brevanto::appearance {

namespace {

QGuiApplication* guiApplication() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()); }

ObservedBackendSlot<Appearance, DesktopAppearance, AppearanceChanges>& appearanceSlot() {
    static ObservedBackendSlot<Appearance, DesktopAppearance, AppearanceChanges> slot;
    return slot;
}

}  // namespace

// May not take hold here if the application does not yet exist; every read tries again.
DesktopAppearance::DesktopAppearance() { watchApplication(); }

// The filter can only be installed once the application exists and only from
// its thread, so every read retries until it is in place.
void DesktopAppearance::watchApplication() const {
    if (watching_) return;
    QGuiApplication* app = guiApplication();
    // Qt requires the filter object to live in the same thread as the object it watches, and the
    // install to happen from that thread.
    if (app == nullptr || QThread::currentThread() != app->thread() || thread() != app->thread()) return;
    // The const_cast lets the const getters install the filter lazily.
    app->installEventFilter(const_cast<DesktopAppearance*>(this));
    watching_ = true;
}

bool DesktopAppearance::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) {
        emit changed();
    }
    // Returning false lets the event reach the application as usual; the filter only observes.
    return false;
}

bool DesktopAppearance::isDark() const {
    watchApplication();
    if (guiApplication() == nullptr) return false;
    const QPalette palette = QGuiApplication::palette();
    // A white window with black text reads as light. A window of lightness 30 under text of
    // lightness 220 reads as dark.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

std::optional<QColor> DesktopAppearance::accentColor() const {
    watchApplication();
    if (guiApplication() == nullptr) return std::nullopt;
    // The active group's highlight is taken, so an inactive window's colour never stands in for
    // the accent.
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

SettableAppearance::SettableAppearance(bool dark, std::optional<QColor> accent)
    : dark_(dark), accent_(std::move(accent)) {}

void SettableAppearance::setDark(bool dark) {
    // Like setAccentColor, it does nothing for an unchanged value, so changed() means a real
    // change.
    if (dark_ == dark) return;
    dark_ = dark;
    emit changed();
}

void SettableAppearance::setAccentColor(std::optional<QColor> accent) {
    if (accent_ == accent) return;
    accent_ = std::move(accent);
    emit changed();
}

std::shared_ptr<Appearance> currentAppearance() { return appearanceSlot().get(); }

void installAppearance(std::shared_ptr<Appearance> backend) { appearanceSlot().install(std::move(backend)); }

AppearanceChanges* appearanceChanges() { return appearanceSlot().changes(); }

}  // namespace brevanto::appearance
