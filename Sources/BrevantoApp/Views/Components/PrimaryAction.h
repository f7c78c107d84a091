#pragma once
// The primary action of a sheet or page flow (the wizard's "Get Started",
// "Continue" or "Finish", the mode editor's "Save"): Return and Enter press
// it whichever control inside `scope` has the focus (but a button: Return
// presses the focused button, FocusedButtonReturn), and when the focused
// control inside `scope` is hidden (a button that goes away once clicked)
// the focus lands on it rather than on whatever Tab would reach next. While
// a drop-down list or a menu is open over the window, Return is that
// popup's: it picks the entry and presses nothing.
//
// Without this a focused button of its own takes Return on desktops whose
// style presses the focused button, and a control that hides itself hands
// the focus to its neighbour, so Return after "Install Helper" went to
// "Back". Space still presses the focused button.
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QWidget;

namespace brevanto {

class PrimaryAction final : public QObject {
    Q_OBJECT
public:
    // Lives as long as `scope`; `button` sits inside it.
    static PrimaryAction* install(QWidget& scope, QAbstractButton& button);

    QAbstractButton* button() const { return button_; }
    // Presses the button when it shows and is enabled; true when it did.
    bool press();

private:
    PrimaryAction(QWidget& scope, QAbstractButton& button);
    void focusMoved(QWidget* from, QWidget* to);

    QPointer<QWidget> scope_;
    QPointer<QAbstractButton> button_;
    // A popup of the scope's window has just handed the focus back.
    bool popupClosing_ = false;
};

}  // namespace brevanto
