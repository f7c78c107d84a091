#pragma once
// The base of the Modes page's hand-drawn buttons: a button reached with Tab
// (a click does not take the focus), drawing a focus ring only for focus from
// the keyboard, whose accessibility carries what a standard button cannot: a
// role of its choice, an on/off or selected state, and a value text ("On").
// Clicked by assistive technologies through the press action.
#include <QAbstractButton>
#include <QAccessible>

#include <optional>

#include "BrevantoApp/Theme/Shadows.h"

namespace brevanto {

class AccessibleButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit AccessibleButton(QWidget* parent = nullptr);

    void setAccessibleRole(QAccessible::Role role) { role_ = role; }
    QAccessible::Role accessibleRole() const { return role_; }
    // On/off (the toggle trait); none: no such trait.
    void setAccessibleChecked(std::optional<bool> checked);
    std::optional<bool> accessibleChecked() const { return checked_; }
    // Selected (the selected trait); none: no such trait.
    void setAccessibleSelected(std::optional<bool> selected);
    std::optional<bool> accessibleSelected() const { return selected_; }
    void setAccessibleValue(const QString& value);
    const QString& accessibleValue() const { return value_; }

    // Whether the focus ring shows: focus that came from the keyboard.
    bool showsFocusRing() const { return hasFocus() && keyboardFocus_; }

protected:
    // Draws the focus ring inside `shape` over the whole button when it shows.
    void paintFocusRing(QPainter& painter, const Theme::SurfaceShape& shape) const;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void notifyState();

    QAccessible::Role role_ = QAccessible::Button;
    std::optional<bool> checked_;
    std::optional<bool> selected_;
    QString value_;
    bool keyboardFocus_ = false;
};

}  // namespace brevanto
