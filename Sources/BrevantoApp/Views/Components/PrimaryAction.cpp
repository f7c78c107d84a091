#include "BrevantoApp/Views/Components/PrimaryAction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

#include "BrevantoApp/Views/Components/FocusedButtonReturn.h"

namespace brevanto {

PrimaryAction* PrimaryAction::install(QWidget& scope, QAbstractButton& button) {
    pressFocusedButtonOnReturn();
    return new PrimaryAction(scope, button);
}

PrimaryAction::PrimaryAction(QWidget& scope, QAbstractButton& button)
    : QObject(&scope), scope_(&scope), button_(&button) {
    // Shortcuts of the window come before the focused control's own keys.
    // Enter on the keypad arrives with the keypad modifier, which the
    // shortcut map also matches without it. Only while the scope's window is
    // the one in front: while a drop-down list or a menu of it is open, that
    // popup is, and its Return picks its entry. (A shortcut of the scope and
    // its children would count the open list of a picker inside the scope as
    // one of them.)
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), &scope);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // The Return that just picked an entry of a drop-down list: the
            // list closes on it before the shortcuts are asked.
            if (popupClosing_) return;
            // The focus in the same window but outside the scope: not ours to press.
            const QWidget* focus = QApplication::focusWidget();
            if (focus == nullptr || scope_ == nullptr || focus == scope_ || scope_->isAncestorOf(focus)) press();
        });
    }
    connect(qApp, &QApplication::focusChanged, this, &PrimaryAction::focusMoved);
}

bool PrimaryAction::press() {
    if (!button_ || !button_->isVisible() || !button_->isEnabled()) return false;
    button_->click();
    return true;
}

void PrimaryAction::focusMoved(QWidget* from, QWidget* to) {
    // A drop-down list hands the focus back as it closes, also on the very
    // key (Return) that picked its entry and that the shortcuts see next:
    // until the event loop turns, that key is the list's.
    if (from != nullptr && to != nullptr && scope_ && from->window()->windowType() == Qt::Popup &&
        scope_->isAncestorOf(to)) {
        popupClosing_ = true;
        QTimer::singleShot(0, this, [this] { popupClosing_ = false; });
    }
    // Only a focus that left a control which is no longer shown: a click, Tab
    // or the window's activation moves it on purpose.
    if (!scope_ || !button_ || from == nullptr || to == nullptr || to == button_.data()) return;
    if (from->isVisible() || !scope_->isAncestorOf(from) || !scope_->isAncestorOf(to)) return;
    if (!button_->isVisible() || !button_->isEnabled()) return;
    button_->setFocus(Qt::OtherFocusReason);
}

}  // namespace brevanto
