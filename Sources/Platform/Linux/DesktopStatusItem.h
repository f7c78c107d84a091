#pragma once
// The application's status item on this desktop: in the tray when there is
// one, else on a floating strip, moving between the two as trays come and go.
//
//   start            the strip; watch the session bus for org.kde.StatusNotifierWatcher
//   a watcher with a host (now or later)
//                    the tray (a StatusNotifierItem); the strip hides
//   the watcher goes the strip again
//   no watcher after `xembedWait` under X11
//                    ask Qt once for a tray; an XEmbed tray gives the tray
//
// Qt reads the tray's availability once per process and keeps a "no tray"
// answer, so no tray call is made before the watcher has been seen.
#include <QDBusServiceWatcher>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>

#include "Platform/Linux/StripPresenter.h"
#include "Platform/Linux/TrayPresenter.h"
#include "Platform/StatusPresenter.h"

namespace brevanto {

class DesktopStatusItem final : public statusbar::StatusPresenter {
    Q_OBJECT
public:
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";
    static constexpr std::chrono::milliseconds defaultXEmbedWait{10000};

    explicit DesktopStatusItem(std::chrono::milliseconds xembedWait = defaultXEmbedWait);
    ~DesktopStatusItem() override;

    Kind kind() const override;
    int maxFramesPerSecond() const override;
    void show() override;
    void setIcon(const QIcon& icon) override;
    void setReadout(const QPixmap& readout) override;
    void setToolTip(const QString& text) override;
    void setAccessibleName(const QString& name) override;
    void setContextMenu(QMenu* menu) override;
    QRect anchor() const override;

    StripPresenter& strip() { return strip_; }
    TrayPresenter* tray() { return tray_.get(); }

private slots:
    // The watcher's StatusNotifierHostRegistered signal.
    void askForHostSlot() { askForHost(); }

private:
    void watcherAppeared();
    void watcherGone();
    void askForHost();
    void useTray();
    void useStrip();
    statusbar::StatusPresenter& current() const;

    StripPresenter strip_;
    std::unique_ptr<TrayPresenter> tray_;
    QDBusServiceWatcher watcher_;
    QTimer xembedTimer_;
    bool shown_ = false;
    bool watcherSeen_ = false;
    bool hostSignalConnected_ = false;
    QIcon icon_;
    QString toolTip_;
    QString accessibleName_;
    QPointer<QMenu> menu_;
};

}  // namespace brevanto
