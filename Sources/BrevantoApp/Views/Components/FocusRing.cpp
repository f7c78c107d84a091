#include "BrevantoApp/Views/Components/FocusRing.h"

#include <QApplication>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include <unordered_set>
#include <vector>

#include "BrevantoApp/Theme/AccentChoice.h"
#include "BrevantoApp/Theme/Palette.h"

namespace brevanto {

namespace {

// Every ring, to refresh as a window's input changes (a set: rows come and go by the hundred).
std::unordered_set<FocusRing*>& installedRings() {
    static std::unordered_set<FocusRing*> rings;
    return rings;
}


// A modifier held alone (for a click, or on the way to a shortcut) is not the keyboard in use.
bool isModifierAlone(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_AltGr ||
           key == Qt::Key_Meta || key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_Hyper_L ||
           key == Qt::Key_Hyper_R || key == Qt::Key_CapsLock || key == Qt::Key_NumLock;
}

// The window a popup belongs to: its parent's, or the one it stands over.
QWidget* ownerOfPopup(const QWidget* window) {
    if (window->windowType() != Qt::Popup) return nullptr;
    if (const QWidget* parent = window->parentWidget()) return parent->window();
    const QWindow* handle = window->windowHandle();
    const QWindow* over = handle ? handle->transientParent() : nullptr;
    if (over == nullptr) return nullptr;
    for (QWidget* candidate : QApplication::topLevelWidgets()) {
        if (candidate->windowHandle() == over) return candidate;
    }
    return nullptr;
}

}  // namespace

// The input of the whole application, kept per window in Qt's own attribute
// (which Qt also sets on Tab and on a shortcut's focus).
class KeyboardInput final : public QObject {
public:
    static KeyboardInput& instance() {
        static QPointer<KeyboardInput> shared;
        if (shared.isNull()) {
            shared = new KeyboardInput(qApp);
            qApp->installEventFilter(shared);
        }
        return *shared;
    }

    static void refreshAll() {
        // A copy: a ring refreshed may make or end others.
        const std::vector<FocusRing*> rings(installedRings().begin(), installedRings().end());
        for (FocusRing* ring : rings) ring->refresh();
    }

    void pointerUsedElsewhere() {
        lastWasKey_ = false;
        handOver_ = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            if (!isModifierAlone(static_cast<QKeyEvent*>(event)->key())) input(watched, true);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress: input(watched, false); break;
        case QEvent::Show:
            // A window the program opens takes the last input: opened by a key, the keyboard is in use.
            if (QWidget* window = asWindow(watched); window && !event->spontaneous()) set(window, lastWasKey_);
            break;
        case QEvent::Hide:
            // The window that gets the keyboard back takes the input that closed this one.
            if (QWidget* window = asWindow(watched); window && !event->spontaneous() && takesKeyboard(window)) {
                handOver_ = true;
            }
            break;
        case QEvent::WindowActivate:
            if (QWidget* window = asWindow(watched); window && handOver_) {
                handOver_ = false;
                set(window, lastWasKey_);
            }
            break;
        default: break;
        }
        return false;
    }

private:
    explicit KeyboardInput(QObject* parent) : QObject(parent) {}

    static QWidget* asWindow(QObject* object) {
        auto* widget = object->isWidgetType() ? static_cast<QWidget*>(object) : nullptr;
        return widget && widget->isWindow() ? widget : nullptr;
    }

    // A window that can hold the keyboard: not a popup, a tooltip or a window that refuses the focus.
    static bool takesKeyboard(const QWidget* window) {
        const Qt::WindowType type = window->windowType();
        return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen &&
               !window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
    }

    void input(QObject* receiver, bool key) {
        if (!receiver->isWidgetType()) return;
        lastWasKey_ = key;
        handOver_ = false;
        QWidget* window = static_cast<QWidget*>(receiver)->window();
        set(window, key);
        if (QWidget* owner = ownerOfPopup(window)) set(owner, key);
    }

    static void set(QWidget* window, bool keyboard) {
        if (window->testAttribute(Qt::WA_KeyboardFocusChange) == keyboard) return;
        window->setAttribute(Qt::WA_KeyboardFocusChange, keyboard);
        refreshAll();
    }

    bool lastWasKey_ = false;
    bool handOver_ = false;
};

// Over the control and its children, drawing the ring when it shows. A focus
// frame to Qt: assistive technologies leave it out of the control's children,
// and it takes no pointer or focus.
class RingOverlay final : public QFocusFrame {
public:
    RingOverlay(QWidget* control, const FocusRing& ring) : QFocusFrame(control), ring_(ring) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_NoChildEventsForParent);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(control->rect());
    }

protected:
    void paintEvent(QPaintEvent*) override { ring_.paintOn(this); }

private:
    const FocusRing& ring_;
};

FocusRing* FocusRing::install(QWidget* control, OutlineOf outline, Kind kind) {
    return new FocusRing(control, std::move(outline), kind);
}

FocusRing* FocusRing::of(const QWidget* control) {
    return control ? control->findChild<FocusRing*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

FocusRing::Outline FocusRing::inside(const QRectF& bounds, const Theme::SurfaceShape& shape,
                                     std::optional<QColor> around) {
    return {shape.insetPath(bounds, width / 2), around};
}

FocusRing::FocusRing(QWidget* control, OutlineOf outline, Kind kind)
    : QObject(control), control_(control), outline_(std::move(outline)), kind_(kind) {
    KeyboardInput::instance();
    installedRings().insert(this);
    control->installEventFilter(this);
}

FocusRing::~FocusRing() { installedRings().erase(this); }

void FocusRing::setOutline(OutlineOf outline) {
    outline_ = std::move(outline);
    if (overlay_) overlay_->update();
}

bool FocusRing::shows() const {
    return control_->hasFocus() && (kind_ == Kind::textEntry || keyboardInUse(control_->window()));
}

bool FocusRing::keyboardInUse(const QWidget* window) {
    return window != nullptr && window->testAttribute(Qt::WA_KeyboardFocusChange);
}

void FocusRing::watchInputFirst() {
    // Installed again, a filter moves to the front: the last installed sees events first.
    if (qApp) qApp->installEventFilter(&KeyboardInput::instance());
}

void FocusRing::pointerUsedElsewhere() { KeyboardInput::instance().pointerUsedElsewhere(); }

void FocusRing::forgetInput() {
    KeyboardInput::instance().pointerUsedElsewhere();
    for (QWidget* window : QApplication::topLevelWidgets()) window->setAttribute(Qt::WA_KeyboardFocusChange, false);
    KeyboardInput::refreshAll();
}

void FocusRing::refresh() {
    const bool show = shows();
    if (show == shown_) return;
    shown_ = show;
    // Made once and kept: it draws nothing while the ring does not show.
    if (show && !overlay_) overlay_ = new RingOverlay(control_, *this);
    if (!overlay_) return;
    if (show) {
        overlay_->setGeometry(control_->rect());
        overlay_->show();
        overlay_->raise();
    }
    overlay_->update();
}

void FocusRing::paintOn(QWidget* overlay) const {
    if (!outline_ || !shows()) return;
    const Outline outline = outline_();
    QPainter painter(overlay);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(outline.around ? colorAround(control_, *outline.around) : color(control_), width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline.centreLine);
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched != control_) return false;
    switch (event->type()) {
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Show:
    case QEvent::Hide: refresh(); break;
    case QEvent::Resize:
        if (overlay_) overlay_->setGeometry(control_->rect());
        break;
    // Children added later would cover the ring.
    case QEvent::ChildPolished:
        if (overlay_ && static_cast<QChildEvent*>(event)->child() != overlay_) overlay_->raise();
        break;
    default: break;
    }
    return false;
}

QColor FocusRing::color(const QWidget* control) {
    return Theme::focusRingColor(Theme::accent(), Theme::isDark(control));
}

QColor FocusRing::colorAround(const QWidget* control, const QColor& fill) {
    return Theme::focusRingColor(Theme::accent(), Theme::isDark(control), fill);
}

}  // namespace brevanto
