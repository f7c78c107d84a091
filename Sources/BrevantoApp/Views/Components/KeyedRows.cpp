/*
 * Keeps one widget per key in a map over a column layout; setOrder() makes missing rows, drops
 * those whose key left, and rebuilds the layout with fresh dividers only when the order changed.
 */
#include "BrevantoApp/Views/Components/KeyedRows.h"

#include <set>
#include <string_view>

namespace brevanto {

KeyedRows::KeyedRows(QWidget* container, MakeDivider makeDivider, bool trailingStretch)
    : layout_(new QVBoxLayout(container)), makeDivider_(std::move(makeDivider)), trailingStretch_(trailingStretch) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    if (trailingStretch_) layout_->addStretch(1);
}

QWidget* KeyedRows::find(const std::string& key) const {
    const auto it = rows_.find(key);
    return it == rows_.end() ? nullptr : it->second;
}

void KeyedRows::setOrder(const std::vector<std::string>& keys, const MakeRow& make) {
    QWidget* parent = layout_->parentWidget();
    for (const auto& key : keys) {
        if (!rows_.contains(key)) rows_.emplace(key, make(key));
    }
    const std::set<std::string_view> kept(keys.begin(), keys.end());
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (kept.contains(it->first)) {
            ++it;
            continue;
        }
        // deleteLater rather than delete, so a row whose own signal led here outlives the call.
        it->second->hide();
        it->second->deleteLater();
        it = rows_.erase(it);
    }
    // Same order: the layout and dividers are left as they are.
    if (keys == order_) return;
    while (layout_->count() > 0) delete layout_->takeAt(0);
    for (QWidget* divider : dividers_) divider->deleteLater();
    dividers_.clear();
    // Dividers go only between rows: keys a, b, c give a, divider, b, divider, c.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0 && makeDivider_) {
            QWidget* divider = makeDivider_();
            divider->setParent(parent);  // a new divider has no parent yet
            dividers_.push_back(divider);
            layout_->addWidget(divider);
            divider->show();
        }
        QWidget* row = rows_.at(keys[i]);
        layout_->addWidget(row);
        row->show();
    }
    if (trailingStretch_) layout_->addStretch(1);
    order_ = keys;
}

}  // namespace brevanto
