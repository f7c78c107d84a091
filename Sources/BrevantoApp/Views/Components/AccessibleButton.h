#pragma once
// The base of the hand-drawn buttons (the Modes page's, the segmented picker's): a button reached with Tab
// (a click does not take the focus), wearing the focus ring while the keyboard
// is in use (FocusRing), whose accessibility carries what a standard button cannot: a
// role of its choice, an on/off or selected state, and a value text ("On").
// Clicked by assistive technologies through the press action.
//
// Its value, and the label and hint given here, are read when a screen
// reader asks and never announced: Qt's setAccessibleName and
// setAccessibleDescription send a change event each time, also from a button
// that does not show (a row hidden or reused for another mode), and a hint
// may hold a reading (a mode's live temperature). A change the user made is
// told once with accessibility::announce. An accessible name or description
// set on the widget goes before the label or the hint.
#include <QAbstractButton>
#include <QAccessible>

#include <functional>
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
    void setAccessibleLabel(const QString& label) { label_ = label; }
    const QString& accessibleLabel() const { return label_; }
    void setAccessibleHint(const QString& hint) { hint_ = hint; }
    const QString& accessibleHint() const { return hint_; }
    // Children that are only drawn (labels, glyphs, meters inside the button):
    // assistive technologies then see the button alone, without them.
    void setDecorativeChildren(bool decorative) { decorativeChildren_ = decorative; }
    bool hasDecorativeChildren() const { return decorativeChildren_; }

protected:
    // The focus ring lies inside `shape` over the whole button; on a face
    // filled with the colour `fill` gives (none: no fill), in a colour that
    // stands apart from it.
    void setFocusRingShape(const Theme::SurfaceShape& shape, std::function<std::optional<QColor>()> fill = {});

private:
    void notifyState();

    QAccessible::Role role_ = QAccessible::Button;
    std::optional<bool> checked_;
    std::optional<bool> selected_;
    QString value_;
    QString label_;
    QString hint_;
    bool decorativeChildren_ = false;
};

}  // namespace brevanto
