#pragma once
// The focus ring of the hand-drawn controls: one rule for when it shows (for
// every focus that a click did not give, FocusReason.h) and one look, an
// opaque line in the accent's hue that stands out 3:1 from the glass it lies
// on, and from the accent-filled face of a primary button it surrounds.
//
// install() follows the control's focus: the control asks shows() as it
// paints and draws the ring in color() (or colorAround() its filled face).
// Whatever the control is, FocusRing::of() finds its ring. A field one types
// in wears its ring whenever it has the focus, a click's included: it shows
// where the typing goes.
#include <QColor>
#include <QObject>

class QPainter;
class QPainterPath;
class QWidget;

namespace brevanto {

class FocusRing final : public QObject {
    Q_OBJECT
public:
    static constexpr double width = 2;

    enum class Kind { control, textEntry };

    // Follows `control`'s focus; the control owns the ring.
    static FocusRing* install(QWidget* control, Kind kind = Kind::control);
    // The ring installed on `control`; none when it has none.
    static FocusRing* of(const QWidget* control);

    // Whether the ring shows: the control has the focus, and no click gave it.
    bool shows() const;
    // The keyboard is in use in the control (a key pressed in a list a click
    // focused): the ring shows from now until the focus leaves.
    void showForKeyboard();

    // The ring's colour for `control` on glass, and around a face filled with `fill`.
    static QColor color(const QWidget* control);
    static QColor colorAround(const QWidget* control, const QColor& fill);
    // Strokes `centreLine` in `colour` at the ring's width (or `lineWidth`), antialiased.
    static void paint(QPainter& painter, const QPainterPath& centreLine, const QColor& colour,
                      double lineWidth = width);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FocusRing(QWidget* control, Kind kind);

    QWidget* control_;
    Kind kind_;
    bool ring_ = false;
    // The focus went only to another window or a popup and may come back.
    bool returning_ = false;
};

}  // namespace brevanto
