#include "BrevantoApp/Views/Components/LazyRows.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>
#include <unordered_map>

#include "BrevantoApp/Views/Components/FocusReason.h"

namespace brevanto {

namespace {

// The focusable parts of a row, the row first when it takes focus itself.
std::vector<QWidget*> focusableParts(QWidget* row) {
    std::vector<QWidget*> parts;
    if (row->focusPolicy() != Qt::NoFocus) parts.push_back(row);
    for (QWidget* child : row->findChildren<QWidget*>()) {
        if (child->focusPolicy() != Qt::NoFocus) parts.push_back(child);
    }
    return parts;
}

}  // namespace

LazyRows::LazyRows(MakeRow make, BindRow bind, int spacing, MakeDivider makeDivider, QWidget* parent)
    : QWidget(parent),
      make_(std::move(make)),
      bind_(std::move(bind)),
      makeDivider_(std::move(makeDivider)),
      spacing_(std::max(0, spacing)) {
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void LazyRows::watch(QAbstractScrollArea* area) {
    area_ = area;
    if (!area_) return;
    area_->viewport()->installEventFilter(this);
    connect(area_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(false); });
    place(false);
}

int LazyRows::heightFor(std::size_t rows) const {
    if (rows == 0 || rowHeight_ <= 0) return 0;
    const long long height = static_cast<long long>(rows) * pitch() - spacing_;
    return static_cast<int>(std::min<long long>(height, QWIDGETSIZE_MAX));
}

void LazyRows::setKeys(std::vector<std::string> keys) {
    std::unordered_map<std::string_view, std::size_t> position;
    position.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) position.emplace(keys[i], i);
    // Rows whose key left: hidden now, released once their own events are done.
    for (auto it = shown_.begin(); it != shown_.end();) {
        const auto found = position.find(it->first);
        if (found != position.end()) {
            it->second.index = found->second;
            ++it;
            continue;
        }
        it->second.row->hide();
        it->second.row->deleteLater();
        it = shown_.erase(it);
    }
    keys_ = std::move(keys);
    if (rowHeight_ <= 0 && !keys_.empty()) {
        // The first row gives every row's height.
        QWidget* first = takeRow();
        bind_(first, 0);
        measure(first);
        spare_.push_back(first);
    }
    updateGeometry();
    place(true);
}

void LazyRows::rebind() { place(true); }

std::vector<QWidget*> LazyRows::rows() const {
    std::vector<Shown> shown;
    shown.reserve(shown_.size());
    for (const auto& [key, entry] : shown_) shown.push_back(entry);
    std::sort(shown.begin(), shown.end(), [](const Shown& a, const Shown& b) { return a.index < b.index; });
    std::vector<QWidget*> rows;
    rows.reserve(shown.size());
    for (const Shown& entry : shown) rows.push_back(entry.row);
    return rows;
}

std::vector<QWidget*> LazyRows::dividers() const {
    return {dividers_.begin(), dividers_.begin() + static_cast<std::ptrdiff_t>(dividersShown_)};
}

QWidget* LazyRows::row(const std::string& key) const {
    const auto found = shown_.find(key);
    return found == shown_.end() ? nullptr : found->second.row;
}

std::optional<std::size_t> LazyRows::indexOf(const QWidget* row) const {
    for (const auto& [key, entry] : shown_) {
        if (entry.row == row) return entry.index;
    }
    return std::nullopt;
}

void LazyRows::scrollTo(std::size_t index) {
    if (!area_ || rowHeight_ <= 0 || index >= keys_.size()) return;
    QWidget* viewport = area_->viewport();
    if (!viewport->isAncestorOf(this)) return;
    const long long rowTop = static_cast<long long>(index) * pitch();
    if (rowTop > QWIDGETSIZE_MAX) return;
    const int top = mapTo(viewport, QPoint(0, static_cast<int>(rowTop))).y();
    const int bottom = top + rowHeight_;
    QScrollBar* bar = area_->verticalScrollBar();
    if (top < 0) {
        bar->setValue(bar->value() + top);
    } else if (bottom > viewport->height()) {
        bar->setValue(bar->value() + std::min(top, bottom - viewport->height()));
    }
    place(false);
}

QSize LazyRows::sizeHint() const { return {rowWidth_, heightFor(keys_.size())}; }

QSize LazyRows::minimumSizeHint() const { return {rowMinimumWidth_, heightFor(keys_.size())}; }

void LazyRows::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place(false);
}

void LazyRows::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    place(false);
}

void LazyRows::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    place(false);
}

bool LazyRows::eventFilter(QObject* watched, QEvent* event) {
    if (area_ && watched == area_->viewport()) {
        if (event->type() == QEvent::Resize) place(false);
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    QWidget* row = widget;
    while (row && row->parentWidget() != this) row = row->parentWidget();
    if (!row) return false;
    const std::optional<std::size_t> index = indexOf(row);
    if (!index) return false;
    if (event->type() == QEvent::FocusIn) {
        // Not on a click: the row would move away under the pointer before the
        // release; nor while rows are being placed (a hidden row passing its focus on).
        if (!placing_ && isKeyboardFocus(static_cast<QFocusEvent*>(event)->reason())) scrollTo(*index);
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        // At either end the key stays with the list: a button would pass it
        // to whichever button lies nearest that way.
        if (key->key() == Qt::Key_Down) {
            if (*index + 1 < keys_.size()) focusIndex(*index + 1, widget);
            return true;
        }
        if (key->key() == Qt::Key_Up) {
            if (*index > 0) focusIndex(*index - 1, widget);
            return true;
        }
    }
    return false;
}

void LazyRows::focusIndex(std::size_t index, QWidget* current) {
    // The same part of the next row (the engage button to the engage button).
    std::size_t part = 0;
    if (current) {
        QWidget* from = current;
        while (from && from->parentWidget() != this) from = from->parentWidget();
        if (from) {
            const std::vector<QWidget*> parts = focusableParts(from);
            const auto found = std::find(parts.begin(), parts.end(), current);
            if (found != parts.end()) part = static_cast<std::size_t>(found - parts.begin());
        }
    }
    scrollTo(index);
    QWidget* target = row(keys_[index]);
    if (!target) return;
    const std::vector<QWidget*> parts = focusableParts(target);
    if (parts.empty()) return;
    parts[std::min(part, parts.size() - 1)]->setFocus(Qt::OtherFocusReason);
}

QWidget* LazyRows::takeRow() {
    if (!spare_.empty()) {
        QWidget* row = spare_.back();
        spare_.pop_back();
        return row;
    }
    QWidget* row = make_(this);
    row->setParent(this);
    row->installEventFilter(this);
    for (QWidget* part : focusableParts(row)) part->installEventFilter(this);
    return row;
}

void LazyRows::measure(QWidget* row) {
    const QSize hint = row->sizeHint();
    rowHeight_ = std::max(1, hint.height());
    rowWidth_ = hint.width();
    rowMinimumWidth_ = row->minimumSizeHint().width();
}

std::pair<std::size_t, std::size_t> LazyRows::rangeInSight() const {
    if (!area_ || rowHeight_ <= 0 || keys_.empty()) return {0, 0};
    QWidget* viewport = area_->viewport();
    if (!viewport->isAncestorOf(this)) return {0, 0};
    const QRect seen = QRect(mapFrom(viewport, QPoint(0, 0)), viewport->size()) & rect();
    if (seen.isEmpty()) return {0, 0};
    const auto step = static_cast<std::size_t>(pitch());
    std::size_t first = static_cast<std::size_t>(seen.top()) / step;
    std::size_t last = static_cast<std::size_t>(seen.bottom()) / step + 1;
    // A row more on each side, so a small scroll shows a row already made.
    first = first > 0 ? first - 1 : 0;
    last = std::min(keys_.size(), last + 1);
    return {std::min(first, last), last};
}

void LazyRows::place(bool bindAll) {
    if (placing_) return;
    placing_ = true;
    const auto [first, last] = rangeInSight();
    // Rows that left the sight go spare; their widgets serve other keys.
    for (auto it = shown_.begin(); it != shown_.end();) {
        if (it->second.index >= first && it->second.index < last) {
            ++it;
            continue;
        }
        // A row that hides with the focus would pass it to the next row, and the
        // scroll area would scroll back to that one: the focus goes with the row.
        for (QWidget* focused : {QApplication::focusWidget(), window()->focusWidget()}) {
            if (focused && (focused == it->second.row || it->second.row->isAncestorOf(focused))) focused->clearFocus();
        }
        it->second.row->hide();
        spare_.push_back(it->second.row);
        it = shown_.erase(it);
    }
    const int step = pitch();
    std::size_t dividers = 0;
    for (std::size_t i = first; i < last; ++i) {
        const std::string& key = keys_[i];
        auto found = shown_.find(key);
        if (found == shown_.end()) {
            QWidget* row = takeRow();
            found = shown_.emplace(key, Shown{row, i}).first;
            bind_(row, i);
        } else if (bindAll) {
            bind_(found->second.row, i);
        }
        QWidget* row = found->second.row;
        const int top = static_cast<int>(std::min<long long>(static_cast<long long>(i) * step, QWIDGETSIZE_MAX));
        row->setGeometry(0, top, width(), rowHeight_);
        row->show();
        if (makeDivider_ && spacing_ > 0 && i + 1 < keys_.size()) {
            if (dividers == dividers_.size()) {
                QWidget* divider = makeDivider_(this);
                divider->setParent(this);
                dividers_.push_back(divider);
            }
            QWidget* divider = dividers_[dividers++];
            divider->setGeometry(0, top + rowHeight_, width(), spacing_);
            divider->show();
        }
    }
    for (std::size_t i = dividers; i < dividers_.size(); ++i) dividers_[i]->hide();
    dividersShown_ = dividers;
    orderFocusChain(first, last);
    placing_ = false;
}

// A row joins the window's focus chain where it is made (one made after the
// window was built lands at the chain's end, after the window's last control)
// and a row handed to another key keeps its place: Tab would visit rows out of
// the list's order and leave some out. The parts of the rows in sight follow
// the control before the list, in the list's order.
void LazyRows::orderFocusChain(std::size_t first, std::size_t last) {
    // The same rows in sight in the same order (a rebind for new readings):
    // the chain is as it was left.
    std::vector<QWidget*> inOrder;
    inOrder.reserve(last - first);
    for (std::size_t i = first; i < last; ++i) {
        if (const auto found = shown_.find(keys_[i]); found != shown_.end()) inOrder.push_back(found->second.row);
    }
    if (inOrder == chained_) return;
    chained_ = std::move(inOrder);
    QWidget* previous = previousInFocusChain();
    while (previous && previous != this &&
           (isAncestorOf(previous) || !(previous->focusPolicy() & Qt::TabFocus))) {
        previous = previous->previousInFocusChain();
    }
    if (previous == this) previous = nullptr;
    for (QWidget* row : chained_) {
        for (QWidget* part : focusableParts(row)) {
            if (previous) QWidget::setTabOrder(previous, part);
            previous = part;
        }
    }
}

}  // namespace brevanto
