#include "BrevantoApp/Views/StatusItem/StatusPopover.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Theme/Palette.h"
#include "BrevantoApp/Views/Components/AccessiblePopups.h"
#include "BrevantoApp/Views/Components/CloseCommand.h"

namespace brevanto {

StatusPopover::StatusPopover(QWidget* content) : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_NoMouseReplay);
    setWindowTitle(QStringLiteral("Brevanto"));
    // A popup, which Qt leaves out of the application's accessibility tree:
    // listed there while it shows, so a screen reader reaches the panel.
    accessibility::listPopupInApplication(*this);
    // The hero's roll, the meters' glyphs and new readings: one paint a frame.
    Theme::paceWithFrameClock(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    // As large as the panel, following it when it grows or shrinks.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    content->setParent(this);
    layout->addWidget(content);
    content_ = content;
}

QRect StatusPopover::placement(const QSize& size, const QRect& anchor, const QRect& available) {
    const bool upwards = anchor.center().y() > available.center().y();
    int x = anchor.right() + 1 - size.width();
    int y = upwards ? anchor.top() - gap - size.height() : anchor.bottom() + 1 + gap;
    x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - size.width()));
    y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - size.height()));
    return {QPoint(x, y), size};
}

QRect StatusPopover::availableFor(const QRect& anchor) const {
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size());
}

void StatusPopover::showAt(const QRect& anchor) {
    adjustSize();
    anchor_ = anchor;
    setGeometry(placement(sizeHint().expandedTo(minimumSizeHint()), anchor, availableFor(anchor)));
    show();
    activateWindow();
    // On the first control, as Tab would reach it: the panel itself is only
    // a container, with no name and nothing to act on.
    if (QWidget* first = firstControl()) first->setFocus(Qt::PopupFocusReason);
}

QWidget* StatusPopover::firstControl() const {
    if (!content_) return nullptr;
    for (QWidget* w = content_->nextInFocusChain(); w != nullptr && w != content_; w = w->nextInFocusChain()) {
        if (!content_->isAncestorOf(w)) break;
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && w->isVisibleTo(content_)) return w;
    }
    return nullptr;
}

void StatusPopover::addCommands(const QList<QAction*>& actions) {
    for (QAction* action : actions) {
        if (action->shortcut().isEmpty() || this->actions().contains(action)) continue;
        // One action, whichever window shows it: its keys reach it from here too.
        addAction(action);
        // The command takes the user elsewhere (the Settings window) or ends the program.
        connect(action, &QAction::triggered, this, [this] {
            if (isVisible()) close();
        });
    }
}

void StatusPopover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || closeCommandKeys().contains(QKeySequence(event->keyCombination()))) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StatusPopover::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!anchor_ || !isVisible()) return;
    const QRect placed = placement(size(), *anchor_, availableFor(*anchor_));
    if (placed.topLeft() != pos()) move(placed.topLeft());
}

void StatusPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool dark = Theme::isDark(this);
    painter.fillRect(rect(), Theme::cardBackground().resolve(dark));
    painter.setPen(Theme::hairline().resolve(dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void StatusPopover::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    announceClosed();
}

void StatusPopover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    announceClosed();
}

void StatusPopover::announceClosed() {
    if (announced_) return;
    announced_ = true;
    emit closed();
}

}  // namespace brevanto
