#include "BrevantoApp/Views/Components/AccessiblePopups.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace brevanto::accessibility {

namespace {

constexpr const char* listedProperty = "brevanto.listedPopup";

QList<QPointer<QWidget>>& listedPopups() {
    static QList<QPointer<QWidget>> popups;
    return popups;
}

// The listed popups that show now, in the order they were listed.
QList<QWidget*> shownPopups() {
    QList<QWidget*> shown;
    auto& popups = listedPopups();
    popups.removeIf([](const QPointer<QWidget>& popup) { return popup.isNull(); });
    for (const QPointer<QWidget>& popup : popups) {
        if (popup->isVisible()) shown.append(popup.data());
    }
    return shown;
}

// Qt's application, with the shown listed popups after its windows.
class ApplicationWithPopups final : public QAccessibleApplication {
public:
    int childCount() const override { return QAccessibleApplication::childCount() + int(shownPopups().size()); }

    QAccessibleInterface* child(int index) const override {
        const int windows = QAccessibleApplication::childCount();
        if (index < windows) return QAccessibleApplication::child(index);
        const QList<QWidget*> popups = shownPopups();
        const int popup = index - windows;
        if (popup < 0 || popup >= popups.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(popups.at(popup));
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const int index = QAccessibleApplication::indexOfChild(child);
        if (index >= 0 || child == nullptr) return index;
        const int popup = int(shownPopups().indexOf(qobject_cast<QWidget*>(child->object())));
        return popup < 0 ? -1 : QAccessibleApplication::childCount() + popup;
    }
};

// A listed popup reads as a window, named by its title.
class PopupWindow final : public QAccessibleWidget {
public:
    explicit PopupWindow(QWidget* popup) : QAccessibleWidget(popup, QAccessible::Window) {}
};

QAccessibleInterface* popupFactory(const QString&, QObject* object) {
    if (object == nullptr) return nullptr;
    if (object == qApp) return new ApplicationWithPopups;
    // A menu keeps Qt's own menu interface; a plain popup reads as a window.
    if (object->isWidgetType() && !object->inherits("QMenu") && object->property(listedProperty).toBool()) {
        return new PopupWindow(static_cast<QWidget*>(object));
    }
    return nullptr;
}

}  // namespace

void includeListedPopups() {
    static const bool installed = [] {
        QAccessible::installFactory(popupFactory);
        return true;
    }();
    (void)installed;
    if (qApp == nullptr) return;
    // Qt may already have made (and cached) its own interface for the
    // application: let the next question make ours.
    QAccessibleInterface* current = QAccessible::queryAccessibleInterface(qApp);
    if (current != nullptr && dynamic_cast<ApplicationWithPopups*>(current) == nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
    }
}

void listPopupInApplication(QWidget& popup) {
    includeListedPopups();
    popup.setProperty(listedProperty, true);
    auto& popups = listedPopups();
    if (!popups.contains(&popup)) popups.append(QPointer<QWidget>(&popup));
}

}  // namespace brevanto::accessibility
