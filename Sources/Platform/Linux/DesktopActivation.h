#pragma once
// The activation policy on this desktop. An accessory application keeps its
// ordinary windows out of the taskbar and the pager (the EWMH skip-taskbar
// and skip-pager states under X11, set before a window is mapped or asked of
// the window manager after); a regular one puts them back. Windows shown
// later get the current policy as they are shown. Wayland gives a client no
// such state: the policy is recorded and the difference logged once.
#include <QObject>

#include "Platform/ApplicationActivation.h"

namespace brevanto {

class DesktopActivation final : public QObject, public activation::ApplicationActivation {
    Q_OBJECT
public:
    DesktopActivation();
    ~DesktopActivation() override;

protected:
    void applyPolicy(activation::ActivationPolicy policy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(QWindow& window, bool skip);
    bool noted_ = false;
};

}  // namespace brevanto
