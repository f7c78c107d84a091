#pragma once
// What a screen reader on the desktop's bridge hears of a view, and how it
// hears of a change. That bridge (AT-SPI, as Qt 6.4 speaks it) passes on a
// node's name, description, role, states and numeric value, but never its
// value text: a slider reads 0.55 where the screen shows 55 %, and a widget
// that draws its own text reads as an unnamed layout container. So:
//
//  - a control whose value text is what the screen shows also offers that
//    text as its description, when it has no description of its own (as the
//    hand-drawn buttons do);
//  - a widget that draws one line of text by hand (a status line, a
//    countdown) is a static text named by the text it shows, its parts not
//    exposed on their own;
//  - a control named by more than the label beside it (a slider under a
//    preset's title) lists that heading first among the labels it is
//    labelled by;
//  - a reading that changes by itself (a temperature, a fan's speed, a
//    countdown) is worked out when a screen reader asks for it and never
//    announced: screen readers speak a change of the focused node's name or
//    description, so a live reading there would talk over the user at every
//    tick;
//  - a change the user made, or a state the user must know, is told once, by
//    the event that fits the node, and only by a node that shows.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>
#include <QWidget>

#include "BrevantoApp/Views/Components/AccessibleFactory.h"

namespace brevanto::accessibility {

// The description a control offers: its own, or else its value text.
QString descriptionOrValue(const QString& ownDescription, const QString& valueText);

// Tells assistive technologies once that `widget`'s `change` (NameChanged,
// DescriptionChanged, ValueChanged, ...) happened: a change the user made or
// a state the user must know, never a reading. Nothing while none listens,
// while the widget does not show, nor a value change from a node without a
// value (the desktop's bridge drops it).
void announce(QWidget* widget, QAccessible::Event change);

// The heading that names `control` together with its own label, read first
// ("Quiet", then "On AC"); none to take it away. Kept only while the heading
// lives. Interfaces that take it add it with labelRelations().
void setHeadingLabel(QWidget& control, QWidget* heading);
QWidget* headingLabel(const QWidget& control);
// `base` (an interface's own relations for `match`) with the control's
// heading first among its labels.
QList<QPair<QAccessibleInterface*, QAccessible::Relation>> withHeadingLabel(
    const QWidget& control, QAccessible::Relation match,
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> base);

// A widget that draws one line of text by hand: a static text named by what
// it shows (`Widget::text()`), unless it is given a name of its own.
template <class Widget>
class ShownTextInterface final : public QAccessibleWidget {
public:
    explicit ShownTextInterface(Widget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return static_cast<const Widget*>(widget())->text();
        }
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// Makes every `Widget` read as its shown text; call in its constructor.
template <class Widget>
void presentAsShownText() {
    installAccessibleInterface<Widget, ShownTextInterface<Widget>>();
}

}  // namespace brevanto::accessibility
