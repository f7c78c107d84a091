#include "Platform/Linux/TrayPresenter.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

namespace brevanto {

TrayPresenter::TrayPresenter() : icon_(std::make_unique<QSystemTrayIcon>()) {
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) emit activated();
    });
}

TrayPresenter::~TrayPresenter() = default;

void TrayPresenter::show() { icon_->show(); }

void TrayPresenter::setIcon(const QIcon& icon) { icon_->setIcon(icon); }

void TrayPresenter::setToolTip(const QString& text) {
    if (text == toolTip_) return;
    toolTip_ = text;
    // Panels read tool tips as markup.
    icon_->setToolTip(text.toHtmlEscaped());
}

void TrayPresenter::setContextMenu(QMenu* menu) { icon_->setContextMenu(menu); }

QRect TrayPresenter::anchor() const {
    const QRect geometry = icon_->geometry();
    if (geometry.isValid() && !geometry.isEmpty()) return geometry;
    // A StatusNotifierItem has no geometry and its activation drops the
    // pointer position; under X11 the pointer is where the click was.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) return QRect(QCursor::pos(), QSize(1, 1));
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return {};
    const QRect area = screen->availableGeometry();
    return QRect(area.right() - 1, area.top(), 1, 1);
}

}  // namespace brevanto
