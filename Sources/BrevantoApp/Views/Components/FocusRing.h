#pragma once
// The focus ring of the hand-drawn controls: one rule for when it shows and
// one look, drawn in one place.
//
// When: on the focused control while the keyboard is in use in its window,
// the rule desktops and browsers follow (Qt's per-window
// Qt::WA_KeyboardFocusChange, the web's focus-visible). A key pressed in a
// window puts the keyboard in use there, so the ring shows after Tab and on
// every focus the program then moves (a sheet closing, a saved mode's row, a
// page picked with Ctrl+1); a mouse press hides it until the next key. A
// window takes the last input as it opens: a sheet opened by a key starts
// with the keyboard in use, one opened by a click without; so does the window
// that gets the keyboard back as one of ours closes. A popup's input (a menu,
// a drop-down list) counts for the window it belongs to as well. A field one
// types in wears its ring whenever it has the focus, a click's included: it
// shows where the typing goes (Kind::textEntry).
//
// Look: an opaque line `width` wide in the accent's hue that stands out 3:1
// from the glass it lies on, and from the filled face of a button it
// surrounds.
//
// install() follows the control's focus and draws the ring itself, over the
// control and its children, along the outline the control gives. Whatever the
// control is, FocusRing::of() finds its ring.
#include <QColor>
#include <QObject>
#include <QPainterPath>
#include <QPointer>

#include <functional>
#include <optional>
#include <utility>

#include "BrevantoApp/Theme/Shadows.h"

class QWidget;

namespace brevanto {

class FocusRing final : public QObject {
    Q_OBJECT
public:
    static constexpr double width = 2;

    enum class Kind { control, textEntry };

    // Where the ring lies: the line its centre follows, in the control's
    // coordinates, and the colour of the face it surrounds when that face is
    // filled (the ring then stands apart from the fill; none: on glass).
    struct Outline {
        Outline() = default;
        Outline(QPainterPath line, std::optional<QColor> fill = std::nullopt)
            : centreLine(std::move(line)), around(std::move(fill)) {}

        QPainterPath centreLine;
        std::optional<QColor> around;
    };
    using OutlineOf = std::function<Outline()>;

    // Follows `control`'s focus and draws its ring along `outline`, asked
    // each time the ring is drawn; the control owns the ring.
    static FocusRing* install(QWidget* control, OutlineOf outline, Kind kind = Kind::control);
    // The ring installed on `control`; none when it has none.
    static FocusRing* of(const QWidget* control);
    // The usual outline: `shape` over `bounds` with the ring just inside.
    static Outline inside(const QRectF& bounds, const Theme::SurfaceShape& shape,
                          std::optional<QColor> around = std::nullopt);

    void setOutline(OutlineOf outline);
    // Whether the ring shows: the control has the focus, and the keyboard is
    // in use in its window (a field one types in: whenever it has the focus).
    bool shows() const;

    // Whether the keyboard is in use in `window` (the last input there was a key).
    static bool keyboardInUse(const QWidget* window);
    // The pointer was used outside our windows (a click on the status item):
    // the next window that opens starts without the ring.
    static void pointerUsedElsewhere();
    // Forgets every input so far: the next window opens as at launch, with no ring.
    static void forgetInput();
    // Sees every key and press before the application's other filters: one
    // that takes a key for itself (Return on a focused button) installs itself
    // and then calls this, so the key still puts the keyboard in use.
    static void watchInputFirst();

    // The ring's colour for `control` on glass, and around a face filled with `fill`.
    static QColor color(const QWidget* control);
    static QColor colorAround(const QWidget* control, const QColor& fill);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class KeyboardInput;
    friend class RingOverlay;

    FocusRing(QWidget* control, OutlineOf outline, Kind kind);
    ~FocusRing() override;
    // Shows or hides the ring as shows() now says.
    void refresh();
    void paintOn(QWidget* overlay) const;

    QWidget* control_;
    OutlineOf outline_;
    Kind kind_;
    bool shown_ = false;
    // Drawn over the control; made the first time the ring shows.
    QPointer<QWidget> overlay_;
};

}  // namespace brevanto
