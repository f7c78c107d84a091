#pragma once
// A control inside a scrolled page (a pop-up picker, a time or number field,
// a slider) takes the mouse wheel only once the user has focused it, with a
// click or Tab; until then the wheel scrolls the page under the pointer and
// the control keeps its value. Qt's own controls would otherwise step the
// value of whatever passes under the pointer as the page scrolls (and a
// pop-up picker would even take the focus from the wheel), and each step is
// a setting stored.
//
// A behaviour layer only: it draws nothing, changes no look, and any widget
// can take it, whatever its class or style.
#include <QObject>

class QWidget;

namespace brevanto {

class WheelGuard final : public QObject {
    Q_OBJECT
public:
    // Guards `control` for as long as it lives: its focus policy becomes
    // Qt::StrongFocus (a click or Tab focuses it, the wheel never does), and a
    // wheel event that reaches it while it has no focus is left to its
    // parents, up to the scroll area. Call it after anything that sets the
    // control's own focus policy. Guarding a control twice keeps one guard.
    static void install(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WheelGuard(QWidget* control);
};

}  // namespace brevanto
