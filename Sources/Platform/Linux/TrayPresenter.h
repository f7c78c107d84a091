#pragma once
// The status item in the desktop's tray, through Qt's system tray icon: a
// StatusNotifierItem when a watcher with a host runs on the session bus,
// else the XEmbed tray. Only a square icon travels (Qt letterboxes anything
// else), the readout goes into the tool tip, and each new icon is sent to the
// panel whole, so the application sends few frames.
//
// Make one only after the watcher has been seen (DesktopStatusItem): Qt reads
// the tray's availability once per process.
#include <QPointer>
#include <QSystemTrayIcon>

#include <memory>

#include "Platform/StatusPresenter.h"

namespace brevanto {

class TrayPresenter final : public statusbar::StatusPresenter {
    Q_OBJECT
public:
    TrayPresenter();
    ~TrayPresenter() override;

    Kind kind() const override { return Kind::tray; }
    int maxFramesPerSecond() const override { return 5; }
    void show() override;
    void setIcon(const QIcon& icon) override;
    void setReadout(const QPixmap&) override {}
    void setToolTip(const QString& text) override;
    void setAccessibleName(const QString&) override {}
    void setContextMenu(QMenu* menu) override;
    QRect anchor() const override;

    QSystemTrayIcon& icon() { return *icon_; }

private:
    std::unique_ptr<QSystemTrayIcon> icon_;
    QString toolTip_;
};

}  // namespace brevanto
