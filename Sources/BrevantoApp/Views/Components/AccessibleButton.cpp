#include "BrevantoApp/Views/Components/AccessibleButton.h"

#include <QAccessibleWidget>
#include <QPainter>

#include "BrevantoApp/Views/Components/AccessibleFactory.h"
#include "BrevantoApp/Views/Components/AccessibleText.h"
#include "BrevantoApp/Views/Components/FocusRing.h"

namespace brevanto {

namespace {

class AccessibleButtonInterface final : public QAccessibleWidget {
public:
    explicit AccessibleButtonInterface(AccessibleButton* button) : QAccessibleWidget(button, button->accessibleRole()) {}

    QAccessible::Role role() const override { return button()->accessibleRole(); }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (const auto checked = button()->accessibleChecked()) {
            s.checkable = true;
            s.checked = *checked;
        }
        if (const auto selected = button()->accessibleSelected()) {
            s.selectable = true;
            s.selected = *selected;
        }
        return s;
    }

    int childCount() const override { return button()->hasDecorativeChildren() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override {
        return button()->hasDecorativeChildren() ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return button()->hasDecorativeChildren() ? -1 : QAccessibleWidget::indexOfChild(child);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return button()->accessibleValue();
        if (t == QAccessible::Name && button()->accessibleName().isEmpty()) {
            return button()->accessibleLabel().isEmpty() ? button()->text() : button()->accessibleLabel();
        }
        if (t == QAccessible::Description) {
            // The desktop's bridge to screen readers (AT-SPI) passes on a
            // button's on/off state but not a value text: a value that says
            // more (the hero's temperature) is also read as the description
            // when the button has none of its own.
            const QString own = accessibility::descriptionOrValue(QAccessibleWidget::text(t), button()->accessibleHint());
            if (button()->accessibleChecked()) return own;
            return accessibility::descriptionOrValue(own, button()->accessibleValue());
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override {
        QStringList names;
        if (button()->isEnabled()) {
            names << pressAction();
            if (button()->accessibleChecked()) names << toggleAction();
        }
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override {
        if (!button()->isEnabled()) return;
        if (name == pressAction() || name == toggleAction()) {
            button()->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    AccessibleButton* button() const { return static_cast<AccessibleButton*>(widget()); }
};

}  // namespace

AccessibleButton::AccessibleButton(QWidget* parent) : QAbstractButton(parent) {
    FocusRing::install(this, [this] { return FocusRing::inside(QRectF(rect()), Theme::SurfaceShape::roundedRect(0)); });
    // Its subclasses too: assistive technologies look a widget up by each of its classes in turn.
    installAccessibleInterface<AccessibleButton, AccessibleButtonInterface>();
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_NoSystemBackground);
}

void AccessibleButton::setAccessibleChecked(std::optional<bool> checked) {
    if (checked == checked_) return;
    checked_ = checked;
    notifyState();
}

void AccessibleButton::setAccessibleSelected(std::optional<bool> selected) {
    if (selected == selected_) return;
    selected_ = selected;
    notifyState();
}

void AccessibleButton::setAccessibleValue(const QString& value) {
    // Read when asked, never announced: a toggle's value is its state, which
    // is told as it changes; any other value is a reading (the hero's
    // temperature). The button has no value interface either, so a value
    // change from it would be dropped by the desktop's bridge.
    value_ = value;
}

void AccessibleButton::notifyState() {
    update();
    if (QAccessible::isActive() && isVisible()) {
        QAccessible::State changed;
        changed.checked = true;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void AccessibleButton::setFocusRingShape(const Theme::SurfaceShape& shape,
                                         std::function<std::optional<QColor>()> fill) {
    FocusRing::of(this)->setOutline([this, shape, fill = std::move(fill)] {
        return FocusRing::inside(QRectF(rect()), shape, fill ? fill() : std::nullopt);
    });
}

}  // namespace brevanto
