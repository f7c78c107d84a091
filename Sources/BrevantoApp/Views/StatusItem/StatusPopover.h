#pragma once
// The popover that hangs from the status item: a popup window holding one
// panel, placed under the item's anchor (above it when the anchor is in the
// lower half of the screen) and kept on the screen; when the panel grows or
// shrinks while open, it stays hung from the same item. It closes on a click
// outside it, on Esc and on Ctrl+W, and tells its owner once with
// `closed()`; the owner releases it later, since the close may come from
// inside the panel's own click handler. A press that closed it is not
// replayed to the item, so the same click does not open it again. Though a
// popup, it is in the application's accessibility tree while it shows.
//
// It opens with the focus on the panel's first control (the first that Tab
// reaches), never on the panel itself, and takes the keys of the commands it
// is given (Settings…, Quit: Ctrl+, and Ctrl+Q, as in the application's
// windows); a command run from it closes it.
#include <QPointer>
#include <QWidget>

#include <optional>

namespace brevanto {

class StatusPopover final : public QWidget {
    Q_OBJECT
public:
    static constexpr int gap = 4;

    explicit StatusPopover(QWidget* content);

    QWidget* content() const { return content_; }
    // Shows the popover for an item at `anchor` (screen coordinates).
    void showAt(const QRect& anchor);
    // Where the popover goes for `anchor` on a screen with `available` area.
    static QRect placement(const QSize& size, const QRect& anchor, const QRect& available);
    // The commands among `actions` that have keys answer them while the popover shows.
    void addCommands(const QList<QAction*>& actions);
    // The control that takes the focus when the popover opens: the first
    // shown, enabled control of the panel that Tab reaches; none without one.
    QWidget* firstControl() const;

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void announceClosed();
    QRect availableFor(const QRect& anchor) const;
    QPointer<QWidget> content_;
    std::optional<QRect> anchor_;
    bool announced_ = false;
};

}  // namespace brevanto
