#include "BrevantoApp/Views/Components/AccessibleText.h"

#include <QAccessibleValueInterface>
#include <QPointer>

namespace brevanto::accessibility {

namespace {

// Holds a control's heading as a child of the control, so it goes with it
// and lets go of a heading that goes first.
class HeadingLink final : public QObject {
public:
    HeadingLink(QWidget* heading, QObject* control) : QObject(control), heading(heading) {}
    QPointer<QWidget> heading;
};

// By its dynamic type: the link has no meta-object of its own, so Qt's
// findChild would take any other child object of the control for it.
HeadingLink* headingLinkOf(const QWidget& control) {
    for (QObject* child : control.children()) {
        if (auto* link = dynamic_cast<HeadingLink*>(child)) return link;
    }
    return nullptr;
}

}  // namespace

QString descriptionOrValue(const QString& ownDescription, const QString& valueText) {
    return ownDescription.isEmpty() ? valueText : ownDescription;
}

void announce(QWidget* widget, QAccessible::Event change) {
    if (widget == nullptr || !widget->isVisible() || !QAccessible::isActive()) return;
    if (change == QAccessible::ValueChanged) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
        QAccessibleValueInterface* value = node != nullptr ? node->valueInterface() : nullptr;
        if (value == nullptr) return;
        // A value change travels with its value: the bridge reads it from the event.
        QAccessibleValueChangeEvent event(widget, value->currentValue());
        QAccessible::updateAccessibility(&event);
        return;
    }
    QAccessibleEvent event(widget, change);
    QAccessible::updateAccessibility(&event);
}

void setHeadingLabel(QWidget& control, QWidget* heading) {
    HeadingLink* link = headingLinkOf(control);
    if (heading == nullptr) {
        delete link;
        return;
    }
    if (link != nullptr) {
        link->heading = heading;
    } else {
        new HeadingLink(heading, &control);
    }
}

QWidget* headingLabel(const QWidget& control) {
    const HeadingLink* link = headingLinkOf(control);
    return link != nullptr ? link->heading.data() : nullptr;
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>> withHeadingLabel(
    const QWidget& control, QAccessible::Relation match,
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> base) {
    if (!(match & QAccessible::Label)) return base;
    QWidget* heading = headingLabel(control);
    if (heading == nullptr) return base;
    if (QAccessibleInterface* label = QAccessible::queryAccessibleInterface(heading)) {
        base.prepend({label, QAccessible::Label});
    }
    return base;
}

}  // namespace brevanto::accessibility
