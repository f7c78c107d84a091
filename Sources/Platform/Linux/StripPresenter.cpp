/*
 * Provides a frameless, always-on-top tool window that shows the status readout near the top right
 * of the screen, and a presenter that owns it. StripWidget paints the readout pixmap and clips
 * itself to a rounded mask on every resize. It emits clicked on a left release and pops up the
 * menu on a right release. A custom accessible interface speaks its spoken name and description.
 * StripPresenter forwards each call only while the widget still exists.
 */
#include "Platform/Linux/StripPresenter.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBitmap>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace brevanto {

namespace {

// Answers Name and Description with the strip's spoken texts; every other text comes from
// QAccessibleWidget.
class StripAccessible final : public QAccessibleWidget {
public:
    explicit StripAccessible(StripWidget* strip) : QAccessibleWidget(strip) {}
    QString text(QAccessible::Text t) const override {
        const auto* strip = static_cast<const StripWidget*>(widget());
        if (t == QAccessible::Name) return strip->spokenName();
        if (t == QAccessible::Description) return strip->spokenDescription();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* stripAccessible(const QString& className, QObject* object) {
    // Only StripWidget objects get this interface; nullptr leaves every other object to the other
    // factories.
    if (object != nullptr && object->isWidgetType() &&
        className == QLatin1String(StripWidget::staticMetaObject.className())) {
        return new StripAccessible(static_cast<StripWidget*>(object));
    }
    return nullptr;
}

}  // namespace

StripWidget::StripWidget()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus) {
    // A function-local static installs the factory once per process, on the first StripWidget
    // built.
    static const bool installed = [] {
        QAccessible::installFactory(&stripAccessible);
        return true;
    }();
    (void)installed;
    setAttribute(Qt::WA_ShowWithoutActivating);
    // paintEvent covers every pixel, so Qt skips erasing the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Brevanto"));
    // Initial size until the first readout sets the real one.
    resize(150, 26);
}

void StripWidget::setReadout(const QPixmap& readout) {
    readout_ = readout;
    // The size is taken in logical pixels: a 300×52 pixmap at ratio 2 gives 150×26.
    const QSize size = (QSizeF(readout.size()) / readout.devicePixelRatio()).toSize();
    if (!size.isEmpty() && size != this->size()) {
        // Grows leftwards: the right edge stays where it was.
        const int right = geometry().right();
        resize(size);
        // With the right edge at 1899 and a new width of 200, x becomes 1700. A hidden strip is
        // not moved, because place() positions it when it is shown.
        if (isVisible()) move(right - size.width() + 1, y());
    }
    update();
}

void StripWidget::place() {
    // A widget not yet on a screen uses the primary one; with no screen at all it stays where it
    // is.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    move(area.right() - width() + 1 - margin, area.top() + margin);
}

void StripWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (readout_.isNull()) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    painter.drawPixmap(0, 0, readout_);
}

void StripWidget::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the strip, such as after a press that was dragged out, does nothing.
    if (!rect().contains(event->position().toPoint())) return;
    if (event->button() == Qt::LeftButton) {
        emit clicked();
    } else if (event->button() == Qt::RightButton && menu_) {
        menu_->popup(event->globalPosition().toPoint());
    }
}

void StripWidget::resizeEvent(QResizeEvent*) {
    // color1 marks the visible area and color0 the clipped one. Antialiasing is off because a
    // bitmap holds only these two values.
    QBitmap mask(size());
    mask.fill(Qt::color0);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(rect(), cornerRadius, cornerRadius);
    painter.end();
    setMask(mask);
}

StripPresenter::StripPresenter() : widget_(new StripWidget) {
    connect(widget_, &StripWidget::clicked, this, &StatusPresenter::activated);
}

// The widget has no parent, so the presenter deletes it. data() is null if the widget was already
// deleted, and deleting null does nothing.
StripPresenter::~StripPresenter() { delete widget_.data(); }

void StripPresenter::show() {
    if (!widget_) return;
    // Placed only when it is hidden, so showing an already visible strip does not move it.
    if (!widget_->isVisible()) widget_->place();
    widget_->show();
}

void StripPresenter::hide() {
    if (widget_) widget_->hide();
}

void StripPresenter::setReadout(const QPixmap& readout) {
    if (widget_) widget_->setReadout(readout);
}

void StripPresenter::setToolTip(const QString& text) {
    if (!widget_) return;
    // Rich text that holds the escaped text: shown exactly as given, markup and all.
    widget_->setToolTip(text.isEmpty() ? QString() : QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>"));
    // Assistive technologies read the text itself, never the markup that shows it
    // (they would otherwise describe the strip with the tool tip's source).
    widget_->setSpokenDescription(text);
}

void StripPresenter::setAccessibleName(const QString& name) {
    if (widget_) widget_->setSpokenName(name);
}

void StripPresenter::setContextMenu(QMenu* menu) {
    if (widget_) widget_->setContextMenu(menu);
}

// Gives an empty rectangle once the widget is gone.
QRect StripPresenter::anchor() const { return widget_ ? widget_->frameGeometry() : QRect(); }

}  // namespace brevanto
