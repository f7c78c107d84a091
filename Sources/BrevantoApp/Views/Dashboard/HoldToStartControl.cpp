#include "BrevantoApp/Views/Dashboard/HoldToStartControl.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <utility>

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

// Once a hold from the keyboard fired, the rest of that key's press goes to
// no control: its repeats (marked or not), its release, and every press that
// comes within the still-held gap of the key's last event, as the key never
// went up. The first press after the key was quiet for longer is the user's
// again, also when the key's release went to another window or program, and
// from then on nothing is held back. It lives no longer than `owner`, the
// window where the rest of the key goes.
class SpentKey final : public QObject {
public:
    static void holdBack(int key, QObject* owner) {
        if (!qApp) return;
        qApp->installEventFilter(new SpentKey(key, owner));
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (done_ || (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)) {
            return false;
        }
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (key.key() != key_) return false;
        const Instant now = Theme::animationNow();
        if (type != QEvent::KeyRelease && !key.isAutoRepeat() && now - lastSeen_ > HoldToStartControl::stillHeldGap) {
            // A new press: the user's.
            if (type == QEvent::KeyPress) {
                done_ = true;
                deleteLater();
            }
            return false;
        }
        // (A shortcut override comes just before its press, and is no event of the key's own.)
        if (type != QEvent::ShortcutOverride) lastSeen_ = now;
        event->accept();
        return true;
    }

private:
    SpentKey(int key, QObject* owner) : QObject(owner), key_(key) {}

    int key_;
    Instant lastSeen_ = Theme::animationNow();  // the hold fired, the key down
    bool done_ = false;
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
    const bool byKey = !pressPoint_;
    release();
    if (byKey) {
        // The focus goes next to the window this one came from (a sheet's owner).
        QWidget* parent = window()->parentWidget();
        SpentKey::holdBack(Qt::Key_Space, parent ? parent->window() : window());
    }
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
        const std::optional<KeyLift> lift = std::exchange(keyLift_, std::nullopt);
        if (lift && Theme::animationNow() - lift->at <= stillHeldGap) {
            // The key never went up: the same hold goes on from when it began.
            if (!isHolding() && isEnabled()) {
                pressedAt_ = lift->heldSince;
                pressPoint_.reset();
                checkHold();
            }
        } else if (!event->isAutoRepeat()) {
            begin(std::nullopt);
        }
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
        // A release Qt marks as a repeat has its press right behind it.
        if (!event->isAutoRepeat() && isHolding() && !pressPoint_) {
            keyLift_ = KeyLift{Theme::animationNow(), *pressedAt_};
            release();
        }
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void HoldToStartControl::focusOutEvent(QFocusEvent* event) {
    // A hold from the keyboard ends with the focus.
    if (isHolding() && !pressPoint_) release();
    keyLift_.reset();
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
