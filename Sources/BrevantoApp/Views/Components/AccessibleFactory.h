#pragma once
// Makes `Interface` (a QAccessibleInterface built over a `Widget*`) what
// assistive technologies see for every `Widget`, installed once per process
// on the first call.
#include <QAccessible>
#include <QLatin1String>
#include <QObject>
#include <QString>

namespace brevanto {

template <class Widget, class Interface>
QAccessibleInterface* accessibleInterfaceFor(const QString& className, QObject* object) {
    if (object != nullptr && object->isWidgetType() &&
        className == QLatin1String(Widget::staticMetaObject.className())) {
        return new Interface(static_cast<Widget*>(object));
    }
    return nullptr;
}

template <class Widget, class Interface>
void installAccessibleInterface() {
    static const bool installed = [] {
        QAccessible::installFactory(&accessibleInterfaceFor<Widget, Interface>);
        return true;
    }();
    (void)installed;
}

}  // namespace brevanto
