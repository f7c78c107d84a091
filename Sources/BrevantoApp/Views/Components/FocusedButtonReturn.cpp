#include "BrevantoApp/Views/Components/FocusedButtonReturn.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include "BrevantoApp/Views/Components/FocusRing.h"

namespace brevanto {

namespace {

bool isReturn(const QKeyEvent& key) {
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// A button that acts when pressed, as assistive technologies see it: not a
// switch, check box, segment or swatch (those are checkable or selectable).
QAbstractButton* pushButton(QObject* object) {
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (button == nullptr || button->isCheckable() || !button->isVisible() || !button->isEnabled()) return nullptr;
    const QAccessibleInterface* node = QAccessible::queryAccessibleInterface(button);
    if (node == nullptr || node->role() != QAccessible::Button) return nullptr;
    const QAccessible::State state = node->state();
    return state.checkable || state.selectable ? nullptr : button;
}

// Watches the keys the focused control gets: a shortcut (the primary
// action's Return) comes first unless the focused control claims the key, so
// the focused button claims Return, then is pressed by it.
class FocusedButtonReturn final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (!isReturn(key) || watched != QApplication::focusWidget()) return false;
        QAbstractButton* button = pushButton(watched);
        if (button == nullptr) return false;
        event->accept();
        if (event->type() == QEvent::KeyPress && !key.isAutoRepeat()) button->click();
        return true;
    }
};

}  // namespace

void pressFocusedButtonOnReturn() {
    static QPointer<FocusedButtonReturn> installed;
    if (installed || !qApp) return;
    installed = new FocusedButtonReturn(qApp);
    qApp->installEventFilter(installed);
    // The Return it takes still counts as the keyboard in use.
    FocusRing::watchInputFirst();
}

}  // namespace brevanto
