/*
 * Decides where the status item is drawn and keeps that choice current. The strip presenter always
 * exists; a tray presenter is created once the StatusNotifierWatcher reports a registered host,
 * and is dropped when the watcher leaves the bus. The setters store icon, tool tip and menu in
 * members, so a tray made later starts with them, and pass them to whichever presenters exist.
 * current() gives the tray when there is one and the strip otherwise, and kind, frame rate, show
 * and anchor all go through it. Under xcb, a single-shot timer is the only path to an XEmbed tray.
 */
#include "Platform/Linux/DesktopStatusItem.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QMenu>

#include "Platform/Foundation/Log.h"

namespace brevanto {
namespace {

constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kWatcherInterface = "org.kde.StatusNotifierWatcher";

Log statusLog() { return Log::category("statusitem"); }

}  // namespace

DesktopStatusItem::DesktopStatusItem(std::chrono::milliseconds xembedWait) {
    // Strip clicks are passed on as this item's activated, so a caller connects once whichever
    // presenter is in use; useTray does the same for the tray.
    connect(&strip_, &StatusPresenter::activated, this, &StatusPresenter::activated);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus no watcher is followed, and only the X11 timer below can bring a tray.
    if (bus.isConnected()) {
        watcher_.setConnection(bus);
        watcher_.addWatchedService(QString::fromLatin1(watcherService));
        watcher_.setWatchMode(QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration);
        connect(&watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] { watcherAppeared(); });
        connect(&watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] { watcherGone(); });
        // serviceRegistered reports only later registrations, so a watcher already on the bus is
        // picked up here.
        if (bus.interface() && bus.interface()->isServiceRegistered(QString::fromLatin1(watcherService))) {
            watcherAppeared();
        }
    }
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        xembedTimer_.setSingleShot(true);
        xembedTimer_.setInterval(xembedWait);
        connect(&xembedTimer_, &QTimer::timeout, this, [this] {
            // Qt is not asked while a tray is in use or a watcher has been seen, since that
            // watcher may still bring a host.
            if (tray_ || watcherSeen_) return;
            // Fixes Qt's answer for the process: a watcher that comes later is not used.
            if (QSystemTrayIcon::isSystemTrayAvailable()) {
                statusLog().notice("status item in the XEmbed tray");
                useTray();
            }
        });
        xembedTimer_.start();
    }
}

DesktopStatusItem::~DesktopStatusItem() = default;

void DesktopStatusItem::watcherAppeared() {
    watcherSeen_ = true;
    // The flag keeps a watcher that registers again from adding a second subscription; a failed
    // connect leaves it false, so the next appearance tries again.
    if (!hostSignalConnected_) {
        hostSignalConnected_ = QDBusConnection::sessionBus().connect(
            QString::fromLatin1(watcherService), QString::fromLatin1(kWatcherPath),
            QString::fromLatin1(kWatcherInterface), QStringLiteral("StatusNotifierHostRegistered"), this,
            SLOT(askForHostSlot()));
    }
    // Asks at once as well, because a host may have registered before the subscription existed.
    askForHost();
}

void DesktopStatusItem::askForHost() {
    if (tray_) return;
    QDBusMessage get = QDBusMessage::createMethodCall(QString::fromLatin1(watcherService),
                                                      QString::fromLatin1(kWatcherPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QString::fromLatin1(kWatcherInterface) << QStringLiteral("IsStatusNotifierHostRegistered");
    // The call is asynchronous with a 5000 ms time-out, so nothing blocks. The pending-call
    // watcher is parented to this item, so it goes with the item if the item is destroyed before
    // the reply.
    auto* call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get, 5000), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, call] {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // An error or timed-out reply leaves the strip. A reply is also dropped when the watcher
        // went away in the meantime, or when a tray already exists.
        if (!reply.isValid() || !watcherSeen_ || tray_) return;
        if (reply.value().variant().toBool()) {
            statusLog().notice("status item in the tray (StatusNotifierItem)");
            useTray();
        }
    });
}

void DesktopStatusItem::watcherGone() {
    watcherSeen_ = false;
    if (hostSignalConnected_) {
        QDBusConnection::sessionBus().disconnect(QString::fromLatin1(watcherService), QString::fromLatin1(kWatcherPath),
                                                 QString::fromLatin1(kWatcherInterface),
                                                 QStringLiteral("StatusNotifierHostRegistered"), this,
                                                 SLOT(askForHostSlot()));
        hostSignalConnected_ = false;
    }
    if (tray_) {
        statusLog().notice("the tray went away; status item on the floating strip");
        useStrip();
    }
}

void DesktopStatusItem::useTray() {
    if (tray_) return;
    // A fresh tray gets the stored icon (unless none was set yet), tool tip and menu, and menu_ is
    // null once that menu has been deleted.
    tray_ = std::make_unique<TrayPresenter>();
    connect(tray_.get(), &StatusPresenter::activated, this, &StatusPresenter::activated);
    if (!icon_.isNull()) tray_->setIcon(icon_);
    tray_->setToolTip(toolTip_);
    if (menu_) tray_->setContextMenu(menu_);
    // Only one presenter shows at a time.
    strip_.hide();
    // The application draws for the tray now, before it shows.
    emit presenterChanged();
    // Shown only if show() came earlier; otherwise the tray waits for show().
    if (shown_) tray_->show();
}

void DesktopStatusItem::useStrip() {
    // The tray is destroyed before presenterChanged, so a receiver that calls kind() or anchor()
    // already sees the strip.
    tray_.reset();
    emit presenterChanged();
    if (shown_) strip_.show();
}

statusbar::StatusPresenter& DesktopStatusItem::current() const {
    if (tray_) return *tray_;
    // strip_ itself is not a const object, so casting away the constness of this access is well
    // defined.
    return const_cast<StripPresenter&>(strip_);
}

DesktopStatusItem::Kind DesktopStatusItem::kind() const { return current().kind(); }

int DesktopStatusItem::maxFramesPerSecond() const { return current().maxFramesPerSecond(); }

void DesktopStatusItem::show() {
    shown_ = true;
    current().show();
}

void DesktopStatusItem::setIcon(const QIcon& icon) {
    icon_ = icon;
    if (tray_) tray_->setIcon(icon);
}

void DesktopStatusItem::setReadout(const QPixmap& readout) {
    // The tray shows the icon, not the readout.
    if (!tray_) strip_.setReadout(readout);
}

void DesktopStatusItem::setToolTip(const QString& text) {
    toolTip_ = text;
    // The strip always gets the text, so it is current when the strip comes back.
    strip_.setToolTip(text);
    if (tray_) tray_->setToolTip(text);
}

void DesktopStatusItem::setAccessibleName(const QString& name) {
    accessibleName_ = name;
    strip_.setAccessibleName(name);
}

void DesktopStatusItem::setContextMenu(QMenu* menu) {
    menu_ = menu;
    strip_.setContextMenu(menu);
    if (tray_) tray_->setContextMenu(menu);
}

QRect DesktopStatusItem::anchor() const { return current().anchor(); }

}  // namespace brevanto
