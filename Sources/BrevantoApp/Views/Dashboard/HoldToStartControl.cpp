#include "BrevantoApp/Views/Dashboard/HoldToStartControl.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/Motion.h"
#include "BrevantoApp/Theme/Shadows.h"
#include "BrevantoApp/Theme/Typography.h"
#include "BrevantoApp/Views/Components/AccessibleFactory.h"
#include "BrevantoApp/Views/Components/FocusRing.h"
#include "Platform/Appearance.h"

namespace brevanto {

namespace {

class HoldToStartInterface final : public QAccessibleWidget {
public:
    explicit HoldToStartInterface(HoldToStartControl* control) : QAccessibleWidget(control, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return HoldToStartControl::accessibleTitle();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        return widget()->isEnabled() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        if (name == pressAction() && widget()->isEnabled()) emit control()->triggered();
    }

private:
    HoldToStartControl* control() const { return static_cast<HoldToStartControl*>(widget()); }
};

}  // namespace

const QString& HoldToStartControl::label() {
    static const QString text = QStringLiteral("Hold to Start");
    return text;
}

const QString& HoldToStartControl::accessibleTitle() {
    static const QString text = QStringLiteral("Start Dust Cycle");
    return text;
}

HoldToStartControl::HoldToStartControl(QWidget* parent) : QWidget(parent) {
    // On the accent-tinted face: the ring stands apart from the accent.
    FocusRing::install(this, [this] {
        return FocusRing::inside(QRectF(rect()), Theme::SurfaceShape::capsule(), Theme::accent());
    });
    installAccessibleInterface<HoldToStartControl, HoldToStartInterface>();
    setFont(Theme::rowLabel());
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &HoldToStartControl::checkHold);
    connect(appearance::appearanceChanges(), &appearance::AppearanceChanges::changed, this,
            qOverload<>(&QWidget::update));
}

QSize HoldToStartControl::sizeHint() const {
    return {QFontMetrics(font()).horizontalAdvance(label()) + 2 * horizontalPadding, height};
}

void HoldToStartControl::begin(std::optional<QPoint> point) {
    if (!isEnabled() || isHolding()) return;
    pressedAt_ = Theme::animationNow();
    pressPoint_ = point;
    timer_.start(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(holdDuration).count()));
}

void HoldToStartControl::release() {
    pressedAt_.reset();
    pressPoint_.reset();
    timer_.stop();
}

void HoldToStartControl::checkHold() {
    if (!pressedAt_) return;
    const Duration held = Theme::animationNow() - *pressedAt_;
    if (held < holdDuration) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(holdDuration - held).count();
        timer_.start(static_cast<int>(std::max<long long>(left, 1)));
        return;
    }
    release();
    emit triggered();
}

void HoldToStartControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    begin(event->position().toPoint());
    event->accept();
}

void HoldToStartControl::mouseMoveEvent(QMouseEvent* event) {
    if (!pressPoint_) return;
    const QPointF moved = event->position() - QPointF(*pressPoint_);
    if (std::hypot(moved.x(), moved.y()) > movementLimit) release();
}

void HoldToStartControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && pressPoint_) release();
}

void HoldToStartControl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        if (!event->isAutoRepeat()) begin(std::nullopt);
        event->accept();
        return;
    }
    // Return and Enter do nothing here, and go no further (no default button fires).
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HoldToStartControl::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space) {
        if (!event->isAutoRepeat() && isHolding() && !pressPoint_) release();
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void HoldToStartControl::focusOutEvent(QFocusEvent* event) {
    // A hold from the keyboard ends with the focus.
    if (isHolding() && !pressPoint_) release();
    QWidget::focusOutEvent(event);
    update();
}

void HoldToStartControl::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled()) release();
        update();
    }
    QWidget::changeEvent(event);
}

void HoldToStartControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!isEnabled()) painter.setOpacity(0.45);
    const QRectF face(rect());
    const Theme::SurfaceShape capsule = Theme::SurfaceShape::capsule();
    QColor fill = Theme::accent();
    fill.setAlphaF(float(fillOpacity));
    painter.fillPath(capsule.path(face), fill);
    painter.setPen(Theme::primary().resolve(this));
    painter.setFont(font());
    painter.drawText(face, Qt::AlignCenter, label());
}

}  // namespace brevanto
