#pragma once
// A list of equal-height rows of which only those in sight exist. However
// long the list (a stored file may hold thousands of custom modes), it makes
// row widgets only for the part that the scroll area it sits in shows, plus
// a row above and below, and hands rows that scroll out to the rows that
// scroll in. Its own height is that of the whole list, so the scroll area's
// bar and the wheel move through all of it.
//
// Rows are kept by key: a row whose key stays in sight keeps its widget (the
// caller's bind updates it in place); a row whose key leaves the list is
// hidden and deleted on a later turn, never inside its own signal. A row
// that scrolls out keeps its widget for reuse by another key. Optionally a
// divider stands between two rows (never after the last).
//
// From the keyboard, Up and Down on a row move the focus to the row before
// or after it, scrolling as needed, and a row that takes the focus from the
// keyboard is scrolled into sight.
#include <QWidget>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QAbstractScrollArea;

namespace brevanto {

class LazyRows final : public QWidget {
    Q_OBJECT
public:
    using MakeRow = std::function<QWidget*(QWidget* parent)>;
    // Shows the row at `index` of the list in `row`: a fresh row, a row that
    // showed another key, or the same row again after a change.
    using BindRow = std::function<void(QWidget* row, std::size_t index)>;
    using MakeDivider = std::function<QWidget*(QWidget* parent)>;

    // Rows stand `spacing` apart; with `makeDivider` the divider fills that space.
    LazyRows(MakeRow make, BindRow bind, int spacing, MakeDivider makeDivider = {}, QWidget* parent = nullptr);

    // The scroll area whose viewport shows this list (the list lies inside
    // its viewport). Until one is given, no row is made.
    void watch(QAbstractScrollArea* area);

    // The list is now `keys`, in order, each key once. Rows in sight are bound again.
    void setKeys(std::vector<std::string> keys);
    // Binds every row in sight again (what they show changed).
    void rebind();

    std::size_t count() const { return keys_.size(); }
    const std::vector<std::string>& keys() const { return keys_; }
    // One row's height, and the distance from one row's top to the next's.
    int rowHeight() const { return rowHeight_; }
    int pitch() const { return rowHeight_ + spacing_; }
    // The list's height for `rows` rows.
    int heightFor(std::size_t rows) const;

    // The rows that exist now, in the list's order, and their dividers.
    std::vector<QWidget*> rows() const;
    std::vector<QWidget*> dividers() const;
    // The row of `key` while it exists; none otherwise.
    QWidget* row(const std::string& key) const;
    // The index of an existing row.
    std::optional<std::size_t> indexOf(const QWidget* row) const;
    // Scrolls the watched area just enough that row `index` is in sight.
    void scrollTo(std::size_t index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Shown {
        QWidget* row;
        std::size_t index;
    };
    // Makes, reuses and places the rows in sight; binds the new ones (all with `bindAll`).
    void place(bool bindAll);
    void orderFocusChain(std::size_t first, std::size_t last);
    // The half-open range of indexes in sight (with a row more on each side).
    std::pair<std::size_t, std::size_t> rangeInSight() const;
    QWidget* takeRow();
    void measure(QWidget* row);
    // Focuses the row at `index`, the same part of it as `current` has in its row.
    void focusIndex(std::size_t index, QWidget* current);

    MakeRow make_;
    BindRow bind_;
    MakeDivider makeDivider_;
    int spacing_;
    int rowHeight_ = 0;
    int rowWidth_ = 0;
    int rowMinimumWidth_ = 0;
    QAbstractScrollArea* area_ = nullptr;
    std::vector<std::string> keys_;
    std::map<std::string, Shown> shown_;
    std::vector<QWidget*> spare_;
    // The rows in sight, in the list's order, as the focus chain was last ordered.
    std::vector<QWidget*> chained_;
    std::vector<QWidget*> dividers_;
    std::size_t dividersShown_ = 0;
    bool placing_ = false;
};

}  // namespace brevanto
