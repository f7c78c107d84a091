#pragma once
// Finds the controls of a view still drawn by the desktop style: every pop-up
// picker, time or number field, text field, check box and push button under
// `root` must be one of the theme's components (ThemedComboBox,
// ThemedTimeField, ThemedTextField, ThemedCheckBox or ThemedSwitch, or a
// push button of a class of our own that draws itself). A text field inside
// a themed picker or time field is that control's own and draws nothing of
// the desktop's.
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <typeinfo>

#include "BrevantoApp/Views/Components/ThemedCheckBox.h"
#include "BrevantoApp/Views/Components/ThemedComboBox.h"
#include "BrevantoApp/Views/Components/ThemedSwitch.h"
#include "BrevantoApp/Views/Components/ThemedTextField.h"
#include "BrevantoApp/Views/Components/ThemedTimeField.h"

namespace brevanto::test {

// A line per desktop-drawn control: its class and its accessible name or text.
inline QStringList desktopDrawnControls(const QWidget* root) {
    QStringList found;
    const auto note = [&found](const QWidget* w, const char* kind, const QString& text) {
        found << QStringLiteral("%1 (%2) \"%3\"").arg(QString::fromLatin1(kind), QString::fromLatin1(typeid(*w).name()),
                                                      w->accessibleName().isEmpty() ? text : w->accessibleName());
    };
    for (const QComboBox* w : root->findChildren<QComboBox*>()) {
        if (!qobject_cast<const ThemedComboBox*>(w)) note(w, "pop-up picker", w->currentText());
    }
    for (const QAbstractSpinBox* w : root->findChildren<QAbstractSpinBox*>()) {
        if (!qobject_cast<const ThemedTimeField*>(w)) note(w, "spin or time field", w->text());
    }
    for (const QLineEdit* w : root->findChildren<QLineEdit*>()) {
        const QWidget* owner = w->parentWidget();
        const bool ownedByThemed = owner && (qobject_cast<const ThemedTimeField*>(owner) ||
                                             qobject_cast<const ThemedComboBox*>(owner));
        if (!qobject_cast<const ThemedTextField*>(w) && !ownedByThemed) note(w, "text field", w->text());
    }
    for (const QCheckBox* w : root->findChildren<QCheckBox*>()) {
        if (!qobject_cast<const ThemedCheckBox*>(w) && !qobject_cast<const ThemedSwitch*>(w)) {
            note(w, "check box", w->text());
        }
    }
    // Push buttons of our own classes draw themselves; the stock class is the desktop's.
    for (const QPushButton* w : root->findChildren<QPushButton*>()) {
        if (typeid(*w) == typeid(QPushButton)) note(w, "push button", w->text());
    }
    return found;
}

}  // namespace brevanto::test
