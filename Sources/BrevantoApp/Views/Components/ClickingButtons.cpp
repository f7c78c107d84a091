#include "BrevantoApp/Views/Components/ClickingButtons.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QLatin1String>
#include <QPushButton>
#include <QRadioButton>

namespace brevanto::accessibility {

namespace {

// The text without its shortcut marks: "&x" reads "x", "&&" one "&".
QString withoutShortcutMarks(const QString& text) {
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && ++i == text.size()) break;
        plain += text[i];
    }
    return plain;
}

QAccessible::Role roleOf(const QAbstractButton* button) {
    if (qobject_cast<const QCheckBox*>(button) != nullptr) return QAccessible::CheckBox;
    if (qobject_cast<const QRadioButton*>(button) != nullptr) return QAccessible::RadioButton;
    return QAccessible::Button;
}

class ClickingButtonInterface final : public QAccessibleWidget {
public:
    explicit ClickingButtonInterface(QAbstractButton* button) : QAccessibleWidget(button, roleOf(button)) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString own = button()->accessibleName();
            return own.isEmpty() ? withoutShortcutMarks(button()->text()) : own;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const QAbstractButton* b = button();
        s.pressed = b->isDown();
        if (b->isCheckable()) s.checkable = true;
        if (b->isChecked()) {
            s.checked = true;
        } else if (const auto* box = qobject_cast<const QCheckBox*>(b);
                   box != nullptr && box->checkState() == Qt::PartiallyChecked) {
            s.checkStateMixed = true;
        }
        if (const auto* push = qobject_cast<const QPushButton*>(b); push != nullptr && push->isDefault()) {
            s.defaultButton = true;
        }
        return s;
    }

    QStringList actionNames() const override {
        QStringList names;
        if (button()->isEnabled()) names << (button()->isCheckable() ? toggleAction() : pressAction());
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override {
        if (name == pressAction() || name == toggleAction()) {
            // What a click does, now: pressed, released, the next check
            // state (a switch slides), toggled and clicked.
            if (button()->isEnabled()) button()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

// Asked for each class of a widget in turn, the most derived first: a class
// with an interface of its own (ours or Qt's, a tool button's) is answered
// before its base classes come up here.
QAccessibleInterface* clickingButtonFor(const QString& className, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) return nullptr;
    if (className != QLatin1String("QPushButton") && className != QLatin1String("QCheckBox") &&
        className != QLatin1String("QRadioButton") && className != QLatin1String("QAbstractButton")) {
        return nullptr;
    }
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (button == nullptr) return nullptr;
    // A button that opens a menu keeps Qt's "show menu" action.
    if (const auto* push = qobject_cast<const QPushButton*>(button); push != nullptr && push->menu() != nullptr) {
        return nullptr;
    }
    return new ClickingButtonInterface(button);
}

}  // namespace

void clickButtonsOnAccessibleActions() {
    static const bool installed = [] {
        QAccessible::installFactory(&clickingButtonFor);
        return true;
    }();
    (void)installed;
}

}  // namespace brevanto::accessibility
