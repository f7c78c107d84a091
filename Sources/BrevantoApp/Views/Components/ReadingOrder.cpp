#include "BrevantoApp/Views/Components/ReadingOrder.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>

#include <algorithm>
#include <tuple>

namespace brevanto {

namespace {

// The widgets `layout` places, in the order they read on screen.
void collectLaidOut(QLayout* layout, std::vector<QWidget*>& out) {
    struct Placed {
        int row = 0;
        int column = 0;
        QLayoutItem* item = nullptr;
    };
    std::vector<Placed> items;
    for (int i = 0; i < layout->count(); ++i) {
        Placed placed{0, i, layout->itemAt(i)};
        if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
            int rowSpan = 0;
            int columnSpan = 0;
            grid->getItemPosition(i, &placed.row, &placed.column, &rowSpan, &columnSpan);
        } else if (auto* form = qobject_cast<QFormLayout*>(layout)) {
            QFormLayout::ItemRole role = QFormLayout::LabelRole;
            form->getItemPosition(i, &placed.row, &role);
            placed.column = int(role);
        }
        items.push_back(placed);
    }
    std::stable_sort(items.begin(), items.end(), [](const Placed& a, const Placed& b) {
        return std::tie(a.row, a.column) < std::tie(b.row, b.column);
    });
    // A box laid out from its trailing (or bottom) end reads backwards.
    if (auto* box = qobject_cast<QBoxLayout*>(layout);
        box && (box->direction() == QBoxLayout::RightToLeft || box->direction() == QBoxLayout::BottomToTop)) {
        std::reverse(items.begin(), items.end());
    }
    for (const Placed& placed : items) {
        if (placed.item == nullptr) continue;
        if (QWidget* widget = placed.item->widget()) {
            out.push_back(widget);
        } else if (QLayout* nested = placed.item->layout()) {
            collectLaidOut(nested, out);
        }
    }
}

// `parent`'s own child widgets (no windows) in reading order.
std::vector<QWidget*> childrenInReadingOrder(QWidget* parent) {
    std::vector<QWidget*> laidOut;
    if (QLayout* layout = parent->layout()) collectLaidOut(layout, laidOut);
    std::vector<QWidget*> ordered;
    for (QWidget* child : laidOut) {
        if (child->parentWidget() == parent && !child->isWindow()) ordered.push_back(child);
    }
    std::vector<QWidget*> loose;
    for (QObject* object : parent->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child == nullptr || child->isWindow()) continue;
        if (std::find(ordered.begin(), ordered.end(), child) == ordered.end()) loose.push_back(child);
    }
    // Placed by the view itself: by where they stand.
    const bool rightToLeft = parent->isRightToLeft();
    std::stable_sort(loose.begin(), loose.end(), [rightToLeft](QWidget* a, QWidget* b) {
        const QRect ra = a->geometry();
        const QRect rb = b->geometry();
        if (ra.top() != rb.top()) return ra.top() < rb.top();
        return rightToLeft ? ra.right() > rb.right() : ra.left() < rb.left();
    });
    ordered.insert(ordered.end(), loose.begin(), loose.end());
    return ordered;
}

bool takesTab(const QWidget* widget) { return (widget->focusPolicy() & Qt::TabFocus) != 0; }

void collectStops(QWidget* widget, std::vector<QWidget*>& stops) {
    QWidget* proxy = widget->focusProxy();
    // A control that hands its focus to a part of its own is one stop.
    if (proxy != nullptr && widget->isAncestorOf(proxy)) {
        if (takesTab(proxy)) stops.push_back(widget);
        return;
    }
    // One that hands it to another (a time field's text, a scroll area's
    // viewport) is no stop of its own.
    if (proxy == nullptr && takesTab(widget)) stops.push_back(widget);
    for (QWidget* child : childrenInReadingOrder(widget)) collectStops(child, stops);
}

}  // namespace

std::vector<QWidget*> tabStopsInReadingOrder(QWidget* root) {
    std::vector<QWidget*> stops;
    if (root != nullptr) collectStops(root, stops);
    return stops;
}

void chainTabOrder(const std::vector<QWidget*>& stops) {
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (stops[i - 1]->nextInFocusChain() != stops[i]) QWidget::setTabOrder(stops[i - 1], stops[i]);
    }
}

}  // namespace brevanto
