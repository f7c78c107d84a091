#include "BrevantoApp/Views/Components/PlainWindow.h"

#include <QAccessibleWidget>

#include "BrevantoApp/Views/Components/AccessibleFactory.h"

namespace brevanto {

namespace {

// Qt's own window interface, with the window's role: its name is the title.
class PlainWindowAccessible final : public QAccessibleWidget {
public:
    explicit PlainWindowAccessible(PlainWindow* window) : QAccessibleWidget(window, QAccessible::Window) {}
};

}  // namespace

PlainWindow::PlainWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    installAccessibleInterface<PlainWindow, PlainWindowAccessible>();
}

}  // namespace brevanto
