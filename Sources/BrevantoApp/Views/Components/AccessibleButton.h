#pragma once
// The base of the hand-drawn buttons (the Modes page's, the segmented picker's): a button reached with Tab
// (a click does not take the focus), drawing the focus ring for every focus a
// click did not give (FocusRing), whose accessibility carries what a standard button cannot: a
// role of its choice, an on/off or selected state, and a value text ("On").
// Clicked by assistive technologies through the press action.
#include <QAbstractButton>
#include <QAccessible>

#include <optional>

#include "BrevantoApp/Theme/Shadows.h"

namespace brevanto {

class FocusRing;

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
    // Children that are only drawn (labels, glyphs, meters inside the button):
    // assistive technologies then see the button alone, without them.
    void setDecorativeChildren(bool decorative) { decorativeChildren_ = decorative; }
    bool hasDecorativeChildren() const { return decorativeChildren_; }

    // Whether the focus ring shows.
    bool showsFocusRing() const;

protected:
    // Draws the focus ring inside `shape` over the whole button when it
    // shows; on a face filled with `fill`, in a colour that stands apart from it.
    void paintFocusRing(QPainter& painter, const Theme::SurfaceShape& shape,
                        std::optional<QColor> fill = std::nullopt) const;

private:
    void notifyState();

    QAccessible::Role role_ = QAccessible::Button;
    std::optional<bool> checked_;
    std::optional<bool> selected_;
    QString value_;
    bool decorativeChildren_ = false;
    FocusRing* focusRing_;
};

}  // namespace brevanto
