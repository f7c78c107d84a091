#pragma once
// The rows of a list, kept by key so they update in place: a new key gets a
// widget made once, a known key keeps its widget (the caller updates it), a
// key that leaves has its widget hidden and deleted on a later turn (never
// inside its own signal), and the layout is re-ordered only when the order
// changes. Optionally a divider stands between two rows (never after the
// last) and a stretch below them.
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace brevanto {

class KeyedRows {
public:
    using MakeRow = std::function<QWidget*(const std::string& key)>;
    using MakeDivider = std::function<QWidget*()>;

    // Rows go into a column without margins or spacing laid over `container`,
    // which becomes their parent.
    explicit KeyedRows(QWidget* container, MakeDivider makeDivider = {}, bool trailingStretch = false);

    // The rows are now `keys`, in this order (each key once); `make` makes
    // the widget of a key not seen before.
    void setOrder(const std::vector<std::string>& keys, const MakeRow& make);

    // The widget of `key`; none when it is not shown.
    QWidget* find(const std::string& key) const;
    template <class W>
    W* find(const std::string& key) const {
        return static_cast<W*>(find(key));
    }
    const std::vector<std::string>& order() const { return order_; }
    // The widgets in order.
    template <class W = QWidget>
    std::vector<W*> widgets() const {
        std::vector<W*> out;
        out.reserve(order_.size());
        for (const auto& key : order_) out.push_back(static_cast<W*>(rows_.at(key)));
        return out;
    }
    std::size_t dividerCount() const { return dividers_.size(); }
    QWidget* container() const { return layout_->parentWidget(); }

private:
    QVBoxLayout* layout_;
    MakeDivider makeDivider_;
    bool trailingStretch_;
    std::map<std::string, QWidget*> rows_;
    std::vector<std::string> order_;
    std::vector<QWidget*> dividers_;
};

}  // namespace brevanto
