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

// A press that is the second half of a held key's repeat whose release came
// alone: from a keyboard (events a program makes up carry no scan code), at
// the very instant of that release.
bool isUnpairedRepeat(const QKeyEvent& press, quint64 releasedAt) {
    return press.nativeScanCode() != 0 && press.timestamp() != 0 && press.timestamp() == releasedAt;
}

// Once a hold from the keyboard fired, the rest of that key's press goes to
// no control: its repeats, its release, and a press at the very instant of a
// release (a repeat the X server sent as a release and a press, which Qt did
// not pair). Its first press after a release at another instant is the user's
// again, and from then on nothing is held back.
class SpentKey final : public QObject {
public:
    static void holdBack(int key) {
        if (!qApp) return;
        qApp->installEventFilter(new SpentKey(key));
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (done_ || (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)) {
            return false;
        }
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (key.key() != key_) return false;
        if (type == QEvent::KeyRelease) {
            if (!key.isAutoRepeat()) liftedAt_ = key.timestamp();
        } else if (!key.isAutoRepeat() && liftedAt_) {
            if (!isUnpairedRepeat(key, *liftedAt_)) {
                // A new press: the user's.
                if (type == QEvent::KeyPress) {
                    done_ = true;
                    deleteLater();
                }
                return false;
            }
            // The press of a repeat: the key is still down.
            if (type == QEvent::KeyPress) liftedAt_.reset();
        }
        event->accept();
        return true;
    }

private:
    explicit SpentKey(int key) : QObject(qApp), key_(key) {}

    int key_;
    std::optional<quint64> liftedAt_;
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
    if (byKey) SpentKey::holdBack(Qt::Key_Space);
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
        if (!event->isAutoRepeat()) {
            const std::optional<KeyLift> lift = std::exchange(keyLift_, std::nullopt);
            if (lift && isUnpairedRepeat(*event, lift->timestamp) && !isHolding() && isEnabled()) {
                // The press of a repeat whose release came alone: still the same hold.
                pressedAt_ = lift->heldSince;
                pressPoint_.reset();
                checkHold();
            } else {
                begin(std::nullopt);
            }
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
        if (!event->isAutoRepeat() && isHolding() && !pressPoint_) {
            keyLift_ = KeyLift{event->timestamp(), *pressedAt_};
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
