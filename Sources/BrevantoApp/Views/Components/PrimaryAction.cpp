#include "BrevantoApp/Views/Components/PrimaryAction.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace brevanto {

PrimaryAction* PrimaryAction::install(QWidget& scope, QAbstractButton& button) {
    return new PrimaryAction(scope, button);
}

PrimaryAction::PrimaryAction(QWidget& scope, QAbstractButton& button)
    : QObject(&scope), scope_(&scope), button_(&button) {
    // Shortcuts of the scope come before the focused control's own keys.
    // Enter on the keypad arrives with the keypad modifier, which the
    // shortcut map also matches without it.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), &scope);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, [this] { press(); });
    }
    connect(qApp, &QApplication::focusChanged, this, &PrimaryAction::focusMoved);
}

bool PrimaryAction::press() {
    if (!button_ || !button_->isVisible() || !button_->isEnabled()) return false;
    button_->click();
    return true;
}

void PrimaryAction::focusMoved(QWidget* from, QWidget* to) {
    // Only a focus that left a control which is no longer shown: a click, Tab
    // or the window's activation moves it on purpose.
    if (!scope_ || !button_ || from == nullptr || to == nullptr || to == button_.data()) return;
    if (from->isVisible() || !scope_->isAncestorOf(from) || !scope_->isAncestorOf(to)) return;
    if (!button_->isVisible() || !button_->isEnabled()) return;
    button_->setFocus(Qt::OtherFocusReason);
}

}  // namespace brevanto
