#include "BrevantoApp/Views/Components/AccessibilityHidden.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace brevanto {

namespace {

constexpr const char* kHidden = "brevanto.accessibilityHidden";

class HiddenAccessible final : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
    QAccessible::State state() const override {
        QAccessible::State s;
        s.invisible = true;
        return s;
    }
    // Never valid, so nothing it would send reaches a screen reader: a
    // QLabel tells of each new text while it has no accessible name.
    bool isValid() const override { return false; }
    QString text(QAccessible::Text) const override { return {}; }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

QAccessibleInterface* hiddenFactory(const QString&, QObject* object) {
    if (object != nullptr && object->isWidgetType() && object->property(kHidden).toBool()) {
        return new HiddenAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

}  // namespace

void hideFromAccessibility(QWidget* widget) {
    static const bool installed = [] {
        QAccessible::installFactory(hiddenFactory);
        return true;
    }();
    (void)installed;
    if (widget == nullptr) return;
    widget->setProperty(kHidden, true);
    // A node made for it before (a label that told of its first text) gives
    // way to the hidden one.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
    if (node != nullptr && dynamic_cast<HiddenAccessible*>(node) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(node));
    }
}

bool isHiddenFromAccessibility(const QWidget* widget) {
    return widget != nullptr && widget->property(kHidden).toBool();
}

}  // namespace brevanto
